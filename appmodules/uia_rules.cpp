#include "appmodules/uia_rules.h"

#include <algorithm>

namespace velmora {

using platform::ControlType;

bool is_kept_control_type(ControlType type) {
    switch (type) {
        case ControlType::button:
        case ControlType::check_box:
        case ControlType::radio_button:
        case ControlType::combo_box:
        case ControlType::edit:
        case ControlType::tab:
        case ControlType::slider:
        case ControlType::header:
        case ControlType::header_item:
        case ControlType::data_item:
        case ControlType::list_item:
        case ControlType::data_grid:
        case ControlType::list:
        case ControlType::table:
        case ControlType::menu_item:
        case ControlType::menu_bar:
        case ControlType::menu:
        case ControlType::tool_tip:
        case ControlType::tool_bar:
        case ControlType::tree_item:
        case ControlType::tree:
        case ControlType::text:
            return true;
        default:
            return false;
    }
}

std::size_t next_focus_index(std::size_t count, std::size_t index, bool backward) {
    const std::size_t last = count - 1;
    index = std::min(index, last);
    if (backward) return index > 0 ? index - 1 : last;
    return index < last ? index + 1 : 0;
}

Activation activation_for(ControlType type) {
    switch (type) {
        case ControlType::button:
        case ControlType::check_box:
        case ControlType::radio_button:
            return Activation::click;
        case ControlType::combo_box:
            return Activation::expand;
        default:
            return Activation::none;
    }
}

std::optional<double> slider_step_target(const platform::RangeValue& range, int direction, bool large) {
    const double step = large ? range.large_change : range.small_change;
    double target = range.value + direction * step;
    // Clamped into the range; a range whose bounds are the wrong way round is left to refuse.
    if (range.minimum <= range.maximum) target = std::clamp(target, range.minimum, range.maximum);
    if (target == range.value) return std::nullopt;
    return target;
}

std::string get_friendly_automation_id(const std::string& id) {
    static const std::string empty_part = ".<empty>";
    std::string friendly = id;
    for (auto at = friendly.find(empty_part); at != std::string::npos; at = friendly.find(empty_part, at))
        friendly.erase(at, empty_part.size());
    return friendly;
}

}  // namespace velmora
