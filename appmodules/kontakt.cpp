#include "appmodules/menu_modules.h"

namespace velmora {

ActionTable KontaktModule::action_table() {
    // The volume items have no hint; "Previous patch" speaks before its click, "Next patch" does not.
    // clang-format off
    static const std::vector<ActionRow> rows = {
        {"load_patch", "Load patch", "<CTRL>+l", "Loads a new patch",
            {click(674, 52), click(716, 109)}},
        {"discarde_patch", "Discarde patch", "<CTRL>+r", "Discardes a previously loaded patch",
            {click(674, 52), click(754, 270)}},
        {"volume_down", "Volume down", "<34>", "",
            {drag(914, 161, 910, 161)}},
        {"volume_up", "Volume up", "<33>", "",
            {drag(914, 161, 918, 161)}},
        {"prev_patch", "Previous patch", "<CTRL>+1", "Loads the previous patch in the current directory",
            {say("Previous patch"), click(647, 121)}},
        {"next_patch", "Next patch", "<CTRL>+2", "Loads the next patch in the current directory",
            {click(662, 121)}},
        {"prev_snapshot", "Previous snapshot", "<SHIFT>+1", "Loads the previous snapshot",
            {click(690, 122), click(594, 147)}},
        {"next_snapshot", "Next snapshot", "<SHIFT>+2", "Loads the next snapshot",
            {click(690, 122), click(610, 147)}},
    };
    // clang-format on
    return rows;
}

KontaktModule::KontaktModule(AppModules& app_modules, platform::WindowHandle hwnd)
    : AppModule(app_modules, hwnd) {
    title = "Kontakt";
}

std::shared_ptr<KontaktModule> KontaktModule::create(AppModules& app_modules, platform::WindowHandle hwnd) {
    return create_with_menu<KontaktModule>(app_modules, hwnd);
}

void KontaktModule::announce_instrument_name() {
    static const Step steps[] = {click(138, 121), beep(300, 300)};
    run_steps(*this, steps);
}

}  // namespace velmora
