#include "appmodules/menu_modules.h"

namespace velmora {

ActionTable ContentMissing::action_table() {
    // clang-format off
    static const std::vector<ActionRow> rows = {
        {"browse_dialog", "Browse", "<CTRL>+b", "Opens a browse dialog for missing content",
            {click(218, 271), click(253, 370)}},
    };
    // clang-format on
    return rows;
}

ContentMissing::ContentMissing(AppModules& app_modules, platform::WindowHandle hwnd)
    : AppModule(app_modules, hwnd) {
    title = "ContentMissing";
}

std::shared_ptr<ContentMissing> ContentMissing::create(AppModules& app_modules, platform::WindowHandle hwnd) {
    return create_with_menu<ContentMissing>(app_modules, hwnd);
}

}  // namespace velmora
