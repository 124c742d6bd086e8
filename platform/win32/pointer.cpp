#include "platform/win32/pointer.h"

#include <stdexcept>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/win.h"

namespace platform::win32 {
namespace {

struct ButtonFlags {
    DWORD down;
    DWORD up;
};

// Synthetic input names the physical buttons; the primary one is the right when swapped.
ButtonFlags physical_button(const std::string& button) {
    const bool swapped = ::GetSystemMetrics(SM_SWAPBUTTON) != 0;
    if (button == "left")
        return swapped ? ButtonFlags{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP}
                       : ButtonFlags{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    if (button == "right")
        return swapped ? ButtonFlags{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}
                       : ButtonFlags{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP};
    if (button == "middle") return {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP};
    throw std::invalid_argument("unknown mouse button \"" + button + "\"");
}

INPUT mouse_record(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

void send(std::vector<INPUT> records) {
    const UINT count = static_cast<UINT>(records.size());
    if (::SendInput(count, records.data(), sizeof(INPUT)) != count)
        throw std::runtime_error("cannot send mouse input: " + last_error_text());
}

}  // namespace

Point Win32Pointer::position() {
    POINT p{};
    if (!::GetCursorPos(&p))
        throw std::runtime_error("cannot read the pointer position: " + last_error_text());
    return Point{p.x, p.y};
}

void Win32Pointer::set_position(Point screen_point) {
    if (!::SetCursorPos(screen_point.x, screen_point.y))
        throw std::runtime_error("cannot move the pointer: " + last_error_text());
}

void Win32Pointer::press(const std::string& button) { send({mouse_record(physical_button(button).down)}); }

void Win32Pointer::release(const std::string& button) { send({mouse_record(physical_button(button).up)}); }

void Win32Pointer::click(const std::string& button) {
    const ButtonFlags flags = physical_button(button);
    send({mouse_record(flags.down), mouse_record(flags.up)});
}

void Win32Pointer::double_click(const std::string& button) {
    // One batch, so nothing falls between the two clicks and they count as a double-click.
    const ButtonFlags flags = physical_button(button);
    send(
        {mouse_record(flags.down), mouse_record(flags.up), mouse_record(flags.down), mouse_record(flags.up)});
}

bool Win32Pointer::is_left_down() {
    // The key state reports physical buttons.
    const int primary = ::GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
    return (::GetAsyncKeyState(primary) & 0x8000) != 0;
}

}  // namespace platform::win32
