#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Windows and the processes that own them.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual WindowHandle foreground_window() = 0;
    // The window's text; empty for a window without one.
    virtual std::string window_text(WindowHandle window) = 0;
    // Throws WindowError when the rectangle cannot be read (no such window).
    virtual Rect window_rect(WindowHandle window) = 0;
    virtual bool is_window_visible(WindowHandle window) = 0;
    // Every top-level window, in the system's order.
    virtual std::vector<WindowHandle> top_level_windows() = 0;
    // Throws WindowError for a window that does not exist.
    virtual std::uint32_t window_process_id(WindowHandle window) = 0;
    virtual Rect desktop_rect() = 0;
    // The executable file name of a process, without its folder; throws WindowError when the
    // process cannot be inspected.
    virtual std::string process_executable_name(std::uint32_t pid) = 0;
    // Makes the process per-monitor DPI aware where the system offers it.
    virtual void make_dpi_aware() = 0;
};

}  // namespace platform
