#include "platform/win32/dialogs.h"

#include "platform/win32/text.h"
#include "platform/win32/win.h"
#include "platform/win32/window_handle.h"

namespace platform::win32 {

int Win32Dialogs::message_box(const std::string& text, const std::string& caption, unsigned flags) {
    return owned_message_box(0, text, caption, flags);
}

int Win32Dialogs::owned_message_box(WindowHandle owner, const std::string& text, const std::string& caption,
                                    unsigned flags) {
    // A box that cannot be shown answers 0; the callers treat that as no button pressed.
    return ::MessageBoxW(to_hwnd(owner), utf8_to_wide(text).c_str(), utf8_to_wide(caption).c_str(), flags);
}

}  // namespace platform::win32
