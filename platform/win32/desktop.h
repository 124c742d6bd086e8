#pragma once

#include "platform/desktop.h"

namespace platform::win32 {

class Win32Desktop final : public Desktop {
public:
    WindowHandle foreground_window() override;
    std::string window_text(WindowHandle window) override;
    Rect window_rect(WindowHandle window) override;
    bool is_window_visible(WindowHandle window) override;
    std::vector<WindowHandle> top_level_windows() override;
    std::uint32_t window_process_id(WindowHandle window) override;
    Rect desktop_rect() override;
    std::string process_executable_name(std::uint32_t pid) override;
    void make_dpi_aware() override;
};

}  // namespace platform::win32
