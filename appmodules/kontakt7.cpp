#include "appmodules/menu_modules.h"

namespace velmora {

ActionTable Kontakt7::action_table() {
    // These hot keys are lower case, so the menu speaks them as "ctrl+f", "shift+l".
    // clang-format off
    static const std::vector<ActionRow> rows = {
        {"file_menu", "File menu", "<ctrl>+f", "Opens the file menu",
            {click(172, 46), say("File menu toggled")}},
        {"load_instrument", "Load instrument", "<ctrl>+l", "Loads a new instrument",
            {click(189, 34), click(261, 126)}},
        {"load_recent", "Load recent", "<shift>+l", "Opens the load recent menu",
            {click(189, 34), click(261, 150)}},
        {"save_multi_as", "Save multi as", "<ctrl>+s", "Opens the save multi as dialog",
            {click(189, 34), click(261, 182)}},
        {"reset_multi", "Reset multi", "<ctrl>+r",
            "Opens a prompt to discarde all loaded instruments. Warning. "
            "If no instrument is loaded, It activates batch re-save",
            {click(189, 34), click(261, 262), click(189, 34)}},
        // No item or hot key reaches the volume action.
        {"volume", "", "", "", {drag(600, 130, 610, 130)}, false},
    };
    // clang-format on
    return rows;
}

Kontakt7::Kontakt7(AppModules& app_modules, platform::WindowHandle hwnd) : AppModule(app_modules, hwnd) {
    title = "Kontakt7";
}

std::shared_ptr<Kontakt7> Kontakt7::create(AppModules& app_modules, platform::WindowHandle hwnd) {
    return create_with_menu<Kontakt7>(app_modules, hwnd);
}

}  // namespace velmora
