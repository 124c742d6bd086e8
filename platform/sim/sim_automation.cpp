#include "platform/sim/sim_automation.h"

#include <algorithm>
#include <sstream>

#include "platform/sim/sim_desktop.h"

namespace platform::sim {
namespace {

std::string number_text(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// What the program holds: a number into the world, looked up at every call.
class SimElementHandle final : public AutomationElement {
public:
    SimElementHandle(SimAutomation& world, int id) : world_(world), id_(id) {}

    ControlType control_type() override { return world_.control_type(id_); }
    std::string class_name() override { return world_.class_name(id_); }
    std::string name() override { return world_.name(id_); }
    std::uint32_t process_id() override { return world_.process_id(id_); }
    std::string document_text() override { return world_.document_text(id_); }
    std::vector<ElementPtr> descendants() override { return world_.descendants(id_); }
    void set_focus() override { world_.set_focus(id_); }
    void invoke_or_select() override { world_.invoke_or_select(id_); }
    bool is_expanded() override { return world_.is_expanded(id_); }
    void expand() override { world_.expand(id_); }
    RangeValue range_value() override { return world_.range_value(id_); }
    void set_range_value(double value) override { world_.set_range_value(id_, value); }

private:
    SimAutomation& world_;
    int id_;
};

SimElement sim_element(ControlType type, std::string name) {
    SimElement element;
    element.type = type;
    element.name = std::move(name);
    switch (type) {
        case ControlType::button:
        case ControlType::check_box:
        case ControlType::split_button:
        case ControlType::hyperlink:
            element.invoke = true;
            break;
        case ControlType::menu_item:
            element.invoke = true;
            element.expand_collapse = true;
            break;
        case ControlType::radio_button:
        case ControlType::list_item:
        case ControlType::tab_item:
        case ControlType::data_item:
            element.selection_item = true;
            break;
        case ControlType::tree_item:
            element.selection_item = true;
            element.expand_collapse = true;
            break;
        case ControlType::combo_box:
            element.expand_collapse = true;
            break;
        case ControlType::slider:
        case ControlType::scroll_bar:
        case ControlType::spinner:
        case ControlType::progress_bar:
            element.range = true;
            element.range_value = {50, 0, 100, 1, 10};
            break;
        default:
            break;
    }
    return element;
}

std::optional<AutomationOp> automation_op_by_name(const std::string& name) {
    static const std::map<std::string, AutomationOp> names = {
        {"attach", AutomationOp::attach}, {"walk", AutomationOp::walk},
        {"focus", AutomationOp::focus},   {"invoke", AutomationOp::invoke},
        {"expand", AutomationOp::expand}, {"setvalue", AutomationOp::set_value},
        {"text", AutomationOp::text}};
    const auto found = names.find(name);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

// ---- the world

void SimAutomation::add_window(int id, SimElement element) {
    std::lock_guard lock(mutex_);
    if (nodes_.count(id) != 0) throw AutomationError("element " + std::to_string(id) + " exists already");
    nodes_[id] = Node{std::move(element), 0, {}};
    windows_.push_back(id);
}

void SimAutomation::add_element(int id, int parent, SimElement element) {
    std::lock_guard lock(mutex_);
    if (nodes_.count(id) != 0) throw AutomationError("element " + std::to_string(id) + " exists already");
    node(parent).children.push_back(id);
    nodes_[id] = Node{std::move(element), parent, {}};
}

void SimAutomation::change(int id, const std::function<void(SimElement&)>& edit) {
    std::lock_guard lock(mutex_);
    edit(node(id).element);
}

void SimAutomation::remove(int id) {
    std::lock_guard lock(mutex_);
    std::vector<int> gone;
    subtree(id, gone);
    const int parent = node(id).parent;
    if (parent == 0) {
        windows_.erase(std::remove(windows_.begin(), windows_.end(), id), windows_.end());
    } else {
        auto& siblings = node(parent).children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    }
    for (int each : gone) {
        nodes_.erase(each);
        if (focused_ == each) focused_.reset();
    }
}

void SimAutomation::clear() {
    std::lock_guard lock(mutex_);
    nodes_.clear();
    windows_.clear();
    failing_.clear();
    focused_.reset();
}

void SimAutomation::set_failing(AutomationOp op, bool failing) {
    std::lock_guard lock(mutex_);
    if (failing)
        failing_.insert(op);
    else
        failing_.erase(op);
}

std::optional<int> SimAutomation::focused() const {
    std::lock_guard lock(mutex_);
    return focused_;
}

SimElement SimAutomation::element(int id) const {
    std::lock_guard lock(mutex_);
    return node(id).element;
}

// ---- helpers, under the lock

SimAutomation::Node& SimAutomation::node(int id) {
    auto found = nodes_.find(id);
    if (found == nodes_.end()) throw AutomationError("element " + std::to_string(id) + " is not available");
    return found->second;
}

const SimAutomation::Node& SimAutomation::node(int id) const {
    auto found = nodes_.find(id);
    if (found == nodes_.end()) throw AutomationError("element " + std::to_string(id) + " is not available");
    return found->second;
}

void SimAutomation::fail_if(AutomationOp op, const std::string& what) const {
    if (failing_.count(op) != 0) throw AutomationError(what + " failed (simulated)");
}

std::uint32_t SimAutomation::process_of(int id) const {
    const Node* at = &node(id);
    while (at->parent != 0) at = &node(at->parent);
    return at->element.pid;
}

void SimAutomation::subtree(int id, std::vector<int>& out) const {
    out.push_back(id);
    for (int child : node(id).children) subtree(child, out);
}

ElementPtr SimAutomation::handle(int id) { return std::make_shared<SimElementHandle>(*this, id); }

// ---- the client

std::uint32_t SimAutomation::window_process(WindowHandle window) {
    {
        std::lock_guard lock(mutex_);
        fail_if(AutomationOp::attach, "the attach");
    }
    try {
        return desktop_.window_process_id(window);
    } catch (const WindowError&) {
        throw AutomationError("handle " + std::to_string(window) + " is no window");
    }
}

std::vector<ElementPtr> SimAutomation::top_level_elements() {
    std::lock_guard lock(mutex_);
    fail_if(AutomationOp::attach, "reaching UI Automation");
    fail_if(AutomationOp::walk, "listing the top-level windows");
    std::vector<ElementPtr> out;
    for (int id : windows_) out.push_back(handle(id));
    return out;
}

// ---- elements

ControlType SimAutomation::control_type(int id) const {
    std::lock_guard lock(mutex_);
    return node(id).element.type;
}

std::string SimAutomation::class_name(int id) const {
    std::lock_guard lock(mutex_);
    return node(id).element.class_name;
}

std::string SimAutomation::name(int id) const {
    std::lock_guard lock(mutex_);
    return node(id).element.name;
}

std::uint32_t SimAutomation::process_id(int id) const {
    std::lock_guard lock(mutex_);
    return process_of(id);
}

std::string SimAutomation::document_text(int id) const {
    std::lock_guard lock(mutex_);
    const auto& element = node(id).element;
    if (!element.text) throw PatternMissing("element " + std::to_string(id) + " has no Text pattern");
    fail_if(AutomationOp::text, "reading the text");
    return *element.text;
}

std::vector<ElementPtr> SimAutomation::descendants(int id) {
    std::lock_guard lock(mutex_);
    fail_if(AutomationOp::walk, "listing the descendants");
    std::vector<int> ids;
    subtree(id, ids);
    std::vector<ElementPtr> out;
    for (auto it = ids.begin() + 1; it != ids.end(); ++it) out.push_back(handle(*it));
    return out;
}

void SimAutomation::set_focus(int id) {
    {
        std::lock_guard lock(mutex_);
        node(id);
        fail_if(AutomationOp::focus, "setting the focus");
        focused_ = id;
    }
    desktop_.record("uia-focus", std::to_string(id));
}

void SimAutomation::invoke_or_select(int id) {
    std::function<void()> effect;
    std::string kind;
    {
        std::lock_guard lock(mutex_);
        const auto& element = node(id).element;
        if (element.invoke)
            kind = "uia-invoke";
        else if (element.selection_item)
            kind = "uia-select";
        else
            throw PatternMissing("element " + std::to_string(id) +
                                 " has neither the Invoke nor the SelectionItem pattern");
        fail_if(AutomationOp::invoke, "the invoke");
        effect = element.on_invoke;
    }
    desktop_.record(kind, std::to_string(id));
    if (effect) effect();
}

bool SimAutomation::is_expanded(int id) const {
    std::lock_guard lock(mutex_);
    const auto& element = node(id).element;
    if (!element.expand_collapse)
        throw PatternMissing("element " + std::to_string(id) + " has no ExpandCollapse pattern");
    return element.expanded;
}

void SimAutomation::expand(int id) {
    {
        std::lock_guard lock(mutex_);
        auto& element = node(id).element;
        if (!element.expand_collapse)
            throw PatternMissing("element " + std::to_string(id) + " has no ExpandCollapse pattern");
        fail_if(AutomationOp::expand, "the expand");
        element.expanded = true;
    }
    desktop_.record("uia-expand", std::to_string(id));
}

RangeValue SimAutomation::range_value(int id) const {
    std::lock_guard lock(mutex_);
    const auto& element = node(id).element;
    if (!element.range) throw PatternMissing("element " + std::to_string(id) + " has no RangeValue pattern");
    return element.range_value;
}

void SimAutomation::set_range_value(int id, double value) {
    {
        std::lock_guard lock(mutex_);
        auto& element = node(id).element;
        if (!element.range)
            throw PatternMissing("element " + std::to_string(id) + " has no RangeValue pattern");
        fail_if(AutomationOp::set_value, "setting the value");
        if (value < element.range_value.minimum || value > element.range_value.maximum)
            throw AutomationError("value " + number_text(value) + " is outside " +
                                  number_text(element.range_value.minimum) + " to " +
                                  number_text(element.range_value.maximum));
        element.range_value.value = value;
    }
    desktop_.record("uia-value", std::to_string(id) + " " + number_text(value));
}

}  // namespace platform::sim
