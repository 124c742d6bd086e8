#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/sound.h"
#include "core/speech_output.h"
#include "platform/platform.h"

namespace velmora {

struct Color {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

// Window queries and pointer control relative to the foreground window. Every call reads the
// window and its rectangle anew; the object keeps no state between calls but the handle list.
class Gui {
public:
    // `sounds` and `speech` give the feedback for a position outside the window.
    Gui(platform::Platform& platform, const Sounds& sounds, const SpeechOutput& speech);

    int titleMatchMode = 1;
    std::vector<platform::WindowHandle> _all_handles;

    // ---- windows
    void get_all_handles();
    void hwnd_handler(platform::WindowHandle hwnd);
    std::optional<platform::WindowHandle> find_window(const std::string& title);
    std::string get_window_title(platform::WindowHandle hwnd);
    void is_window_active(const std::string& title = "");
    platform::Rect get_desktop_rect();
    std::string get_process_by_window(platform::WindowHandle hwnd);

    // ---- coordinates. An absent window handle means the foreground window; a window that is
    // gone throws platform::WindowError.
    std::optional<platform::Point> calculate_absolute_pos(std::optional<platform::WindowHandle> hwnd = {},
                                                          int x = 0, int y = 0);
    std::optional<platform::Point> calculate_relative_pos(std::optional<platform::WindowHandle> hwnd = {},
                                                          int x = 0, int y = 0);
    static platform::Point calculate_box_center(int left, int top, int width, int height);

    // ---- pointer. A window-relative point outside the foreground window (or no window to
    // measure against) gives the error feedback and skips the action.
    void mouse_move(int pos_x, int pos_y, bool relative = true);
    void mouse_click(int pos_x = 0, int pos_y = 0, const std::string& button = "left",
                     bool double_click = false, bool relative = true);
    void mouse_drag(int start_x, int start_y, int end_x, int end_y, bool relative = true,
                    double duration = 0);
    std::optional<platform::Point> get_mouse_pos(bool relative = false);
    std::optional<Color> get_piccel_color(int x = 0, int y = 0, bool relative = true);

    // Moves the pointer to the target over `duration` seconds in max(1, floor(120 * d)) steps.
    void move_over(platform::Point target, double duration);

private:
    // Converts a window-relative point against the foreground window; on failure gives the
    // feedback and returns nothing.
    std::optional<platform::Point> to_screen_or_report(int x, int y);
    void report_invalid_position(const std::string& what);

    platform::Platform& platform_;
    const Sounds& sounds_;
    const SpeechOutput& speech_;
};

}  // namespace velmora
