#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class AppModule;

// One step of a plug-in action. Points are window-relative, counted from the top-left corner of
// the foreground window's rectangle when the step runs.
struct Step {
    enum class Kind {
        click,     // left click at (x, y)
        drag,      // left-button drag from (x, y) to (x2, y2) over 0.01 s
        speak,     // speak `text` and wait for it
        menu_off,  // switch the virtual menu off silently (no sound, no speech, cursor kept)
        beep,      // a tone of x Hz for y ms
    };
    Kind kind;
    int x = 0;
    int y = 0;
    int x2 = 0;
    int y2 = 0;
    std::string_view text;
};

inline Step click(int x, int y) { return {Step::Kind::click, x, y, 0, 0, {}}; }
inline Step drag(int x1, int y1, int x2, int y2) { return {Step::Kind::drag, x1, y1, x2, y2, {}}; }
inline Step say(std::string_view text) { return {Step::Kind::speak, 0, 0, 0, 0, text}; }
inline Step menu_off() { return {Step::Kind::menu_off, 0, 0, 0, 0, {}}; }
inline Step beep(int frequency, int milliseconds) {
    return {Step::Kind::beep, frequency, milliseconds, 0, 0, {}};
}

// One action of a menu-based module: its queuing method's name (the worker is "on_" + name), the
// menu item that reaches it and the worker's steps. Rows without a menu item are reachable only by
// name.
struct ActionRow {
    std::string_view name;
    std::string_view label;
    std::string_view hotkey;
    std::string_view hint;
    std::vector<Step> steps;
    bool in_menu = true;
};

using ActionTable = std::span<const ActionRow>;

// Logs that a click or drag of a module the main loop has dropped was not made ("Skipped the
// click at (x, y) of Kontakt: the module is no longer running"); other steps are not logged.
void log_skipped(std::string_view module_title, const Step& step);

// Runs the steps in order on the calling thread. Clicks and drags are skipped (and logged) once
// the module's `running` flag is cleared; a point outside the window is reported by Gui and only
// that step is skipped.
void run_steps(AppModule& module, std::span<const Step> steps);

}  // namespace velmora
