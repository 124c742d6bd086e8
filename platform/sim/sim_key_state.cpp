#include "platform/sim/sim_desktop.h"

namespace platform::sim {
namespace {

constexpr int vk_shift = 0x10, vk_control = 0x11, vk_menu = 0x12;

// The generic code of a left or right Shift, Ctrl or Alt; 0 for any other key.
int generic_of(int vk) {
    switch (vk) {
        case 0xA0:
        case 0xA1:
            return vk_shift;
        case 0xA2:
        case 0xA3:
            return vk_control;
        case 0xA4:
        case 0xA5:
            return vk_menu;
        default:
            return 0;
    }
}

}  // namespace

void SimDesktop::note_key_pressed(int vk) {
    pressed_since_query_.insert(vk);
    if (const int generic = generic_of(vk)) pressed_since_query_.insert(generic);
}

AsyncKeyState SimDesktop::async_key_state(int vk) {
    std::lock_guard lock(mutex_);
    AsyncKeyState state;
    state.down = keys_down_.count(vk) > 0;
    for (int side : keys_down_)
        if (generic_of(side) == vk) state.down = true;
    state.pressed_since_query = pressed_since_query_.erase(vk) > 0;
    return state;
}

}  // namespace platform::sim
