#include "appmodules/menu_modules.h"

namespace velmora {

ActionTable Icarus::action_table() {
    // The folder items come first in the menu although their keys are Ctrl+3 and Ctrl+4.
    // clang-format off
    static const std::vector<ActionRow> rows = {
        {"prev_folder", "Previous folder", "<CTRL>+3", "Loads the previous preset folder", {click(30, 120)}},
        {"next_folder", "Next folder", "<CTRL>+4", "Loads the next preset folder", {click(30, 135)}},
        {"prev_preset", "Previous preset", "<CTRL>+1", "Loads the previous preset", {click(30, 165)}},
        {"next_preset", "Next preset", "<CTRL>+2", "Loads the next preset", {click(30, 175)}},
    };
    // clang-format on
    return rows;
}

Icarus::Icarus(AppModules& app_modules, platform::WindowHandle hwnd) : AppModule(app_modules, hwnd) {
    title = "Icarus";
}

std::shared_ptr<Icarus> Icarus::create(AppModules& app_modules, platform::WindowHandle hwnd) {
    return create_with_menu<Icarus>(app_modules, hwnd);
}

}  // namespace velmora
