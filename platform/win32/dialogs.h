#pragma once

#include "platform/dialogs.h"

namespace platform::win32 {

class Win32Dialogs final : public Dialogs {
public:
    int message_box(const std::string& text, const std::string& caption, unsigned flags) override;
    int owned_message_box(WindowHandle owner, const std::string& text, const std::string& caption,
                          unsigned flags) override;
};

}  // namespace platform::win32
