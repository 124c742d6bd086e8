#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/automation.h"

namespace velmora {

// The rules of the UI Automation modules, apart from any element or thread.

// The 22 control types whose elements make up the element list (buttons, combo boxes, edits,
// tabs, sliders, headers, items, lists, menus, tool tips, tool bars, trees and texts).
bool is_kept_control_type(platform::ControlType type);

// The index after one focus step over `count` elements, with wrap-around at both ends; an index
// past the end counts as the last element. `count` must not be 0.
std::size_t next_focus_index(std::size_t count, std::size_t index, bool backward);

// What Return or Space does to an element of the type.
enum class Activation {
    click,   // Button, CheckBox, RadioButton: Invoke, or Select without an Invoke pattern
    expand,  // ComboBox: opened unless it is open already
    none,    // any other type has no click operation: an error
};
Activation activation_for(platform::ControlType type);

// The value after a slider step up (direction 1) or down (-1) by the small or the large change,
// kept within the bounds; none when the value would not change (it stands at the bound).
std::optional<double> slider_step_target(const platform::RangeValue& range, int direction, bool large);

// The id without any ".<empty>".
std::string get_friendly_automation_id(const std::string& id = "");

}  // namespace velmora
