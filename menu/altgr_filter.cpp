#include "menu/altgr_filter.h"

#include <utility>

namespace velmora {
namespace {

constexpr int vk_lctrl = 0xA2, vk_ralt = 0xA5;

bool is_press_of(const platform::KeyEvent& event, int vk) { return event.down && event.vk == vk; }

}  // namespace

std::vector<platform::KeyEvent> AltGrFilter::feed(const platform::KeyEvent& event) {
    std::vector<platform::KeyEvent> out;
    const auto released_time = std::exchange(released_time_, std::nullopt);
    const bool altgr_alt = is_press_of(event, vk_ralt);
    if (held_) {
        const platform::KeyEvent ctrl = *std::exchange(held_, std::nullopt);
        if (altgr_alt && event.time == ctrl.time) return {event};
        out.push_back(ctrl);
    } else if (altgr_alt && released_time == event.time) {
        // The Ctrl came alone for too long and was handed on: take it back.
        out.push_back({vk_lctrl, false, event.injected, event.time});
    }
    if (is_press_of(event, vk_lctrl)) {
        held_ = event;
        return out;
    }
    out.push_back(event);
    return out;
}

std::vector<platform::KeyEvent> AltGrFilter::release_held() {
    if (!held_) return {};
    const platform::KeyEvent ctrl = *std::exchange(held_, std::nullopt);
    released_time_ = ctrl.time;
    return {ctrl};
}

}  // namespace velmora
