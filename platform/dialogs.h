#pragma once

#include <string>

#include "platform/types.h"

namespace platform {

// Message-box flags and answers, with the values Windows gives them.
namespace mb {
inline constexpr unsigned ok = 0x0000;
inline constexpr unsigned yes_no = 0x0004;
inline constexpr unsigned icon_error = 0x0010;
inline constexpr unsigned icon_question = 0x0020;
inline constexpr unsigned icon_asterisk = 0x0040;
inline constexpr unsigned system_modal = 0x1000;
}  // namespace mb

namespace answer {
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int yes = 6;
inline constexpr int no = 7;
}  // namespace answer

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal box with no owner window; blocks the calling thread until it is closed and
    // returns the button pressed.
    virtual int message_box(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // The same, owned by a window (0: no owner). A backend without owner windows shows it unowned.
    virtual int owned_message_box(WindowHandle owner, const std::string& text, const std::string& caption,
                                  unsigned flags) {
        (void)owner;
        return message_box(text, caption, flags);
    }
};

}  // namespace platform
