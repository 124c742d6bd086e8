#pragma once

#include <cstdint>

#include "platform/types.h"
#include "platform/win32/win.h"

namespace platform::win32 {

// The seam's window handle holds the HWND's value.
inline HWND to_hwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}
inline WindowHandle from_hwnd(HWND window) {
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

}  // namespace platform::win32
