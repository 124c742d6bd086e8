#pragma once

#include "platform/keyboard.h"

namespace velmora {

// The system library User32 as the UI Automation modules use it: GetAsyncKeyState, through the
// keyboard seam.
class User32 {
public:
    explicit User32(platform::Keyboard& keyboard) : keyboard_(keyboard) {}

    // Whether the key is down now, and whether it was pressed since the previous query (which
    // this query clears).
    platform::AsyncKeyState get_async_key_state(int vk) const { return keyboard_.async_key_state(vk); }

private:
    platform::Keyboard& keyboard_;
};

}  // namespace velmora
