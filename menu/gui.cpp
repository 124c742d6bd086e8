#include "menu/gui.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/error.h"
#include "common/log.h"

namespace velmora {
namespace {

std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string point_text(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// A point whose coordinates the int range cannot hold counts as outside every window.
std::optional<platform::Point> point_if_in_range(long long x, long long y) {
    constexpr long long low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    if (x < low || x > high || y < low || y > high) return std::nullopt;
    return platform::Point{static_cast<int>(x), static_cast<int>(y)};
}

// The point the fraction t of the way from `from` to `to`, rounded; differences in 64 bits.
platform::Point point_along(platform::Point from, platform::Point to, double t) {
    const auto along = [t](int a, int b) {
        return static_cast<int>(std::llround(a + (static_cast<double>(static_cast<long long>(b) - a)) * t));
    };
    return {along(from.x, to.x), along(from.y, to.y)};
}

// Releases the left button however the drag ends, so no error leaves it held system-wide.
class LeftButtonHeld {
public:
    explicit LeftButtonHeld(platform::Pointer& pointer) : pointer_(pointer) { pointer_.press("left"); }
    ~LeftButtonHeld() {
        try {
            pointer_.release("left");
        } catch (...) {
        }
    }
    LeftButtonHeld(const LeftButtonHeld&) = delete;
    LeftButtonHeld& operator=(const LeftButtonHeld&) = delete;

private:
    platform::Pointer& pointer_;
};

}  // namespace

Gui::Gui(platform::Platform& platform, const Sounds& sounds, const SpeechOutput& speech)
    : platform_(platform), sounds_(sounds), speech_(speech) {}

// ---- windows

void Gui::get_all_handles() {
    _all_handles.clear();
    for (auto hwnd : platform_.desktop.top_level_windows()) hwnd_handler(hwnd);
}

void Gui::hwnd_handler(platform::WindowHandle hwnd) {
    if (platform_.desktop.is_window_visible(hwnd)) _all_handles.push_back(hwnd);
}

std::optional<platform::WindowHandle> Gui::find_window(const std::string& title) {
    get_all_handles();
    const std::string wanted = titleMatchMode == 1 ? lower_ascii(title) : title;
    for (auto hwnd : _all_handles) {
        std::string text = platform_.desktop.window_text(hwnd);
        if (titleMatchMode == 1) text = lower_ascii(text);
        if (text.find(wanted) != std::string::npos) return hwnd;
    }
    return std::nullopt;
}

std::string Gui::get_window_title(platform::WindowHandle hwnd) { return platform_.desktop.window_text(hwnd); }

void Gui::is_window_active(const std::string&) {}

platform::Rect Gui::get_desktop_rect() { return platform_.desktop.desktop_rect(); }

std::string Gui::get_process_by_window(platform::WindowHandle hwnd) {
    return platform_.desktop.process_executable_name(platform_.desktop.window_process_id(hwnd));
}

// ---- coordinates

std::optional<platform::Point> Gui::calculate_absolute_pos(std::optional<platform::WindowHandle> hwnd, int x,
                                                           int y) {
    const auto window = hwnd.value_or(platform_.desktop.foreground_window());
    const platform::Rect rect = platform_.desktop.window_rect(window);
    // In 64 bits: a window far out at the edge of the coordinate range must not make the sum
    // overflow. No lower bound: negative offsets pass.
    const long long screen_x = static_cast<long long>(x) + rect.left;
    const long long screen_y = static_cast<long long>(y) + rect.top;
    if (screen_x < rect.right && screen_y < rect.bottom) return point_if_in_range(screen_x, screen_y);
    return std::nullopt;
}

std::optional<platform::Point> Gui::calculate_relative_pos(std::optional<platform::WindowHandle> hwnd, int x,
                                                           int y) {
    const auto window = hwnd.value_or(platform_.desktop.foreground_window());
    const platform::Rect rect = platform_.desktop.window_rect(window);
    if (rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom)
        return point_if_in_range(static_cast<long long>(x) - rect.left, static_cast<long long>(y) - rect.top);
    return std::nullopt;
}

platform::Point Gui::calculate_box_center(int left, int top, int width, int height) {
    // Floor division: screens left of or above the primary one have negative coordinates.
    auto floor_half = [](long long v) { return static_cast<int>(v >= 0 ? v / 2 : -((-v + 1) / 2)); };
    return {floor_half(2LL * left + width), floor_half(2LL * top + height)};
}

// ---- pointer

void Gui::report_invalid_position(const std::string& what) {
    sounds_.aplay_memory("error.wav");
    speech_.speak("Window size is not valid");
    log::error("Window size invalid: " + what, std::string("Traceback (most recent call last):\n  ") + what);
}

std::optional<platform::Point> Gui::to_screen_or_report(int x, int y) {
    try {
        if (auto point = calculate_absolute_pos({}, x, y)) return point;
        report_invalid_position("the point " + point_text(x, y) + " lies outside the foreground window");
    } catch (const platform::WindowError& e) {
        // A window that vanished is no more usable than one that is too small.
        report_invalid_position("no foreground window to place " + point_text(x, y) + " in: " + e.what());
    }
    return std::nullopt;
}

void Gui::move_over(platform::Point target, double duration) {
    auto& pointer = platform_.pointer;
    if (duration <= 0) {
        pointer.set_position(target);
        return;
    }
    const platform::Point from = pointer.position();
    if (from == target) {
        platform_.clock.sleep(duration);
        return;
    }
    const int steps = std::max(1, static_cast<int>(std::floor(120 * duration + 1e-9)));
    for (int i = 0; i <= steps; ++i) {
        pointer.set_position(point_along(from, target, static_cast<double>(i) / steps));
        platform_.clock.sleep(duration / steps);
    }
}

void Gui::mouse_move(int pos_x, int pos_y, bool relative) {
    platform::Point point{pos_x, pos_y};
    if (relative) {
        auto converted = to_screen_or_report(pos_x, pos_y);
        if (!converted) return;
        point = *converted;
    }
    platform_.pointer.set_position(point);
}

void Gui::mouse_click(int pos_x, int pos_y, const std::string& button, bool double_click, bool relative) {
    platform::Point point{pos_x, pos_y};
    if (relative) {
        auto converted = to_screen_or_report(pos_x, pos_y);
        if (!converted) return;
        point = *converted;
    }
    move_over(point, 0.01);
    if (double_click)
        platform_.pointer.double_click(button);
    else
        platform_.pointer.click(button);
}

void Gui::mouse_drag(int start_x, int start_y, int end_x, int end_y, bool relative, double duration) {
    platform::Point start{start_x, start_y};
    platform::Point end{end_x, end_y};
    if (relative) {
        auto from = to_screen_or_report(start_x, start_y);
        if (!from) return;
        auto to = to_screen_or_report(end_x, end_y);
        if (!to) return;
        start = *from;
        end = *to;
    }
    auto& pointer = platform_.pointer;
    if (pointer.is_left_down()) pointer.release("left");
    pointer.set_position(start);
    LeftButtonHeld held(pointer);
    move_over(end, duration);
}

std::optional<platform::Point> Gui::get_mouse_pos(bool relative) {
    const platform::Point point = platform_.pointer.position();
    if (!relative) return point;
    auto converted = calculate_relative_pos({}, point.x, point.y);
    if (!converted) report_invalid_position("the pointer " + point_text(point.x, point.y) + " lies outside the foreground window");
    return converted;
}

std::optional<Color> Gui::get_piccel_color(int x, int y, bool relative) {
    platform::Point point{x, y};
    if (relative) {
        auto converted = to_screen_or_report(x, y);
        if (!converted) return std::nullopt;
        point = *converted;
    }
    const platform::Rect screen = platform_.screen.primary_screen();
    const platform::Image image = platform_.screen.capture(screen);
    const long long px = static_cast<long long>(point.x) - screen.left;
    const long long py = static_cast<long long>(point.y) - screen.top;
    if (px < 0 || py < 0 || px >= image.width || py >= image.height)
        throw Error("the point " + point_text(point.x, point.y) + " lies outside the screen");
    const std::size_t at = (static_cast<std::size_t>(py) * image.width + static_cast<std::size_t>(px)) * 3;
    return Color{image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

}  // namespace velmora
