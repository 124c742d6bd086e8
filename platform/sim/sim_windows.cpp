#include "platform/sim/sim_desktop.h"

#include <algorithm>

namespace platform::sim {

void SimDesktop::put_window(WindowHandle handle, SimWindow window) {
    std::lock_guard lock(mutex_);
    if (windows_.count(handle) == 0) window_order_.push_back(handle);
    windows_[handle] = std::move(window);
}

void SimDesktop::remove_window(WindowHandle handle) {
    std::lock_guard lock(mutex_);
    windows_.erase(handle);
    window_order_.erase(std::remove(window_order_.begin(), window_order_.end(), handle),
                        window_order_.end());
    if (foreground_ == handle) foreground_ = 0;
}

void SimDesktop::set_foreground(WindowHandle handle) {
    std::lock_guard lock(mutex_);
    foreground_ = handle;
}

void SimDesktop::set_process_name(std::uint32_t pid, std::string executable) {
    std::lock_guard lock(mutex_);
    process_names_[pid] = std::move(executable);
}

void SimDesktop::set_desktop_rect(Rect rect) {
    std::lock_guard lock(mutex_);
    desktop_rect_ = rect;
}

bool SimDesktop::dpi_aware() const {
    std::lock_guard lock(mutex_);
    return dpi_aware_;
}

WindowHandle SimDesktop::foreground_window() {
    std::lock_guard lock(mutex_);
    return foreground_;
}

void SimDesktop::make_window_text_unreadable(WindowHandle handle) {
    std::lock_guard lock(mutex_);
    unreadable_windows_.insert(handle);
}

std::string SimDesktop::window_text(WindowHandle window) {
    std::lock_guard lock(mutex_);
    if (unreadable_windows_.count(window) > 0)
        throw WindowError("cannot read the text of window " + std::to_string(window));
    auto it = windows_.find(window);
    return it == windows_.end() ? std::string() : it->second.title;
}

Rect SimDesktop::window_rect(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) throw WindowError("invalid window handle " + std::to_string(window));
    return it->second.rect;
}

bool SimDesktop::is_window_visible(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it != windows_.end() && it->second.visible;
}

std::vector<WindowHandle> SimDesktop::top_level_windows() {
    std::lock_guard lock(mutex_);
    return window_order_;
}

std::uint32_t SimDesktop::window_process_id(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) throw WindowError("invalid window handle " + std::to_string(window));
    return it->second.pid;
}

Rect SimDesktop::desktop_rect() {
    std::lock_guard lock(mutex_);
    return desktop_rect_;
}

std::string SimDesktop::process_executable_name(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = process_names_.find(pid);
    if (it == process_names_.end()) throw WindowError("no process " + std::to_string(pid));
    return it->second;
}

void SimDesktop::make_dpi_aware() {
    std::lock_guard lock(mutex_);
    dpi_aware_ = true;
}

}  // namespace platform::sim
