#include "appmodules/menu_modules.h"

namespace velmora {

ActionTable Serum::action_table() {
    // The two items that open one of the plug-in's own menus switch the virtual menu off first.
    // clang-format off
    static const std::vector<ActionRow> rows = {
        {"prev_preset", "Previous preset", "<CTRL>+1", "Loads the previous preset",
            {click(756, 353), click(694, 43)}},
        {"next_preset", "Next preset", "<CTRL>+2", "Loads the next preset",
            {click(756, 353), click(716, 43)}},
        {"dismiss_errors", "Dismiss errors", "<CTRL>+3",
            "Dismisses the possible errors occuring when a sample is missing",
            {click(756, 353)}},
        {"preset_menu", "Preset menu", "<CTRL>+p", "Opens the preset menu",
            {menu_off(), click(471, 44)}},
        {"main_menu", "Main menu", "<CTRL>+m", "Opens the main menu",
            {menu_off(), click(764, 40)}},
    };
    // clang-format on
    return rows;
}

Serum::Serum(AppModules& app_modules, platform::WindowHandle hwnd) : AppModule(app_modules, hwnd) {
    title = "Serum";
}

std::shared_ptr<Serum> Serum::create(AppModules& app_modules, platform::WindowHandle hwnd) {
    return create_with_menu<Serum>(app_modules, hwnd);
}

}  // namespace velmora
