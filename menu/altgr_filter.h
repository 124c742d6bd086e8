#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/keyboard.h"

namespace velmora {

// Takes out of the key events the left Ctrl that Windows sends in front of AltGr (the right Alt)
// with the same time stamp, so that AltGr counts as Alt alone: AltGr+Q types "@" on a German
// keyboard and must not be Ctrl+Alt+Q. Ctrl and Alt pressed as two keys still count as both.
// Plain logic, fed by the listener on its own thread.
class AltGrFilter {
public:
    // The events to hand on now, in order. A left-Ctrl press is held back until the next event
    // shows whether it belongs to AltGr.
    std::vector<platform::KeyEvent> feed(const platform::KeyEvent& event);

    // Whether a left-Ctrl press is held back.
    bool holding() const { return held_.has_value(); }

    // Hands on the held left-Ctrl press as a real one, when no event has followed it for a while.
    // Should its right Alt still come with the same time stamp, the Ctrl is released then.
    std::vector<platform::KeyEvent> release_held();

private:
    std::optional<platform::KeyEvent> held_;
    std::optional<std::uint32_t> released_time_;  // of the press release_held handed on
};

}  // namespace velmora
