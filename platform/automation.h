#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform {

// UI Automation's control type ids.
enum class ControlType : int {
    button = 50000,
    calendar = 50001,
    check_box = 50002,
    combo_box = 50003,
    edit = 50004,
    hyperlink = 50005,
    image = 50006,
    list_item = 50007,
    list = 50008,
    menu = 50009,
    menu_bar = 50010,
    menu_item = 50011,
    progress_bar = 50012,
    radio_button = 50013,
    scroll_bar = 50014,
    slider = 50015,
    spinner = 50016,
    status_bar = 50017,
    tab = 50018,
    tab_item = 50019,
    text = 50020,
    tool_bar = 50021,
    tool_tip = 50022,
    tree = 50023,
    tree_item = 50024,
    custom = 50025,
    group = 50026,
    thumb = 50027,
    data_grid = 50028,
    data_item = 50029,
    document = 50030,
    split_button = 50031,
    window = 50032,
    pane = 50033,
    header = 50034,
    header_item = 50035,
    table = 50036,
    title_bar = 50037,
    separator = 50038,
    semantic_zoom = 50039,
    app_bar = 50040,
};

// "Button", "CheckBox", ... as UI Automation names them; an unknown id as its number.
std::string control_type_name(ControlType type);
std::optional<ControlType> control_type_by_name(std::string_view name);

// A UI Automation call that failed.
class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The element lacks the control pattern that the operation needs.
class PatternMissing : public AutomationError {
public:
    using AutomationError::AutomationError;
};

// The RangeValue pattern's numbers.
struct RangeValue {
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    double small_change = 0;
    double large_change = 0;
};

// One element of another application's user interface. Every operation may throw
// AutomationError (the element is gone, the application does not answer, ...).
class AutomationElement {
public:
    virtual ~AutomationElement() = default;
    virtual ControlType control_type() = 0;
    virtual std::string class_name() = 0;
    virtual std::string name() = 0;
    virtual std::uint32_t process_id() = 0;
    // The whole text of the Text pattern's document range; PatternMissing without a Text pattern.
    virtual std::string document_text() = 0;
    // Every descendant, in the order UI Automation gives them (FindAll with the descendants scope
    // and the true condition).
    virtual std::vector<std::shared_ptr<AutomationElement>> descendants() = 0;
    virtual void set_focus() = 0;
    // The Invoke pattern's Invoke, or the SelectionItem pattern's Select where the element has no
    // Invoke pattern; PatternMissing when it has neither.
    virtual void invoke_or_select() = 0;
    // The ExpandCollapse pattern: is the state Expanded; open it.
    virtual bool is_expanded() = 0;
    virtual void expand() = 0;
    virtual RangeValue range_value() = 0;
    // Refused (AutomationError) below the minimum or above the maximum; the bounds are accepted.
    virtual void set_range_value(double value) = 0;
};

using ElementPtr = std::shared_ptr<AutomationElement>;

// The UI Automation client.
class Automation {
public:
    virtual ~Automation() = default;
    // The process that owns the window; AutomationError when the handle is no window or UI
    // Automation cannot be reached.
    virtual std::uint32_t window_process(WindowHandle window) = 0;
    // Every top-level element of the desktop, visible or not, in UI Automation's order.
    virtual std::vector<ElementPtr> top_level_elements() = 0;
};

// The text of an element: with a class name, the Text pattern's document text, or the name when
// there is no Text pattern or it cannot be read; without a class name, the name.
std::string element_text(AutomationElement& element);

// An application (a process) as UI Automation sees it; made unattached.
class AutomationApp {
public:
    explicit AutomationApp(Automation& automation) : automation_(automation) {}

    // Stands for the process that owns the window.
    void attach(WindowHandle window);
    // Stands for the process that owns the one top-level window whose text matches the regular
    // expression from its first character; none or several matches are an AutomationError.
    void attach_by_title(const std::string& pattern);
    bool attached() const { return process_.has_value(); }
    std::optional<std::uint32_t> process() const { return process_; }

    // The application's top-level windows, visible or not, in UI Automation's order.
    std::vector<ElementPtr> windows();

private:
    Automation& automation_;
    std::optional<std::uint32_t> process_;
};

}  // namespace platform
