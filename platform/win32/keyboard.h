#pragma once

#include "platform/keyboard.h"

namespace platform::win32 {

class Win32Keyboard final : public Keyboard {
public:
    std::unique_ptr<KeyboardHook> install_hook(std::function<void(const KeyEvent&)> on_event) override;
    std::optional<char32_t> key_character(int vk) override;
    bool is_key_down(int vk) override;
    AsyncKeyState async_key_state(int vk) override;
    void send_key_up(int vk) override;
};

}  // namespace platform::win32
