#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/automation.h"

namespace platform::sim {

class SimDesktop;

// One element of the simulated UI Automation tree, as a test describes it.
struct SimElement {
    ControlType type = ControlType::pane;
    std::string name;
    std::string class_name;
    std::optional<std::string> text;  // the Text pattern's document text; none: no Text pattern
    std::uint32_t pid = 0;            // the owning process; descendants take their window's
    // The control patterns it has.
    bool invoke = false;
    bool selection_item = false;
    bool expand_collapse = false;
    bool range = false;
    bool expanded = false;
    RangeValue range_value;
    // Run after an Invoke or a Select, outside the tree's lock: lets an activation change the tree.
    std::function<void()> on_invoke;
};

// An element with the patterns its control type usually has: Invoke for buttons, check boxes and
// menu items, SelectionItem for radio buttons and items, ExpandCollapse for combo boxes, tree and
// menu items, RangeValue (50 of 0 to 100, small change 1, large change 10) for sliders and the like.
SimElement sim_element(ControlType type, std::string name);

// What a test can make fail: attach (UI Automation cannot be reached: neither the attach nor the
// list of top-level windows works), walk (listing windows and descendants), focus, invoke (Invoke
// and Select), expand, set_value and text (reading the Text pattern).
enum class AutomationOp { attach, walk, focus, invoke, expand, set_value, text };
std::optional<AutomationOp> automation_op_by_name(const std::string& name);

// The simulated UI Automation world: top-level windows of processes and their trees of elements,
// each known by a number the test gives it. Records "uia-focus", "uia-invoke", "uia-select",
// "uia-expand" and "uia-value" events with the element's number. Safe from any thread.
class SimAutomation final : public Automation {
public:
    explicit SimAutomation(SimDesktop& desktop) : desktop_(desktop) {}

    // A top-level element (of process `element.pid`), listed after the others.
    void add_window(int id, SimElement element);
    // An element appended to its parent's children.
    void add_element(int id, int parent, SimElement element);
    void change(int id, const std::function<void(SimElement&)>& edit);
    // The element and everything below it.
    void remove(int id);
    // An empty world without failures.
    void clear();
    void set_failing(AutomationOp op, bool failing);

    std::optional<int> focused() const;
    SimElement element(int id) const;

    std::uint32_t window_process(WindowHandle window) override;
    std::vector<ElementPtr> top_level_elements() override;

private:
    friend class SimElementHandle;

    struct Node {
        SimElement element;
        int parent = 0;  // 0 for a top-level element
        std::vector<int> children;
    };

    // The node, under the lock; throws AutomationError for an element that is gone.
    Node& node(int id);
    const Node& node(int id) const;
    void fail_if(AutomationOp op, const std::string& what) const;
    std::uint32_t process_of(int id) const;
    void subtree(int id, std::vector<int>& out) const;
    ElementPtr handle(int id);

    // Element operations, called by the handles.
    ControlType control_type(int id) const;
    std::string class_name(int id) const;
    std::string name(int id) const;
    std::uint32_t process_id(int id) const;
    std::string document_text(int id) const;
    std::vector<ElementPtr> descendants(int id);
    void set_focus(int id);
    void invoke_or_select(int id);
    bool is_expanded(int id) const;
    void expand(int id);
    RangeValue range_value(int id) const;
    void set_range_value(int id, double value);

    SimDesktop& desktop_;
    mutable std::mutex mutex_;
    std::map<int, Node> nodes_;
    std::vector<int> windows_;
    std::set<AutomationOp> failing_;
    std::optional<int> focused_;
};

}  // namespace platform::sim
