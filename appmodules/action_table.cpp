#include "appmodules/action_table.h"

#include "appmodules/app_module.h"
#include "common/log.h"

namespace velmora {
namespace {

std::string describe(const Step& step) {
    const auto at = [](int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; };
    if (step.kind == Step::Kind::drag)
        return "the drag from " + at(step.x, step.y) + " to " + at(step.x2, step.y2);
    return "the click at " + at(step.x, step.y);
}

// A module the main loop has dropped must not act on whatever window came to the front since.
bool still_running(const AppModule& module, const Step& step) {
    if (module.running) return true;
    log_skipped(module.title, step);
    return false;
}

}  // namespace

void log_skipped(std::string_view module_title, const Step& step) {
    if (step.kind != Step::Kind::click && step.kind != Step::Kind::drag) return;
    log::info("Skipped " + describe(step) + " of " +
              (module_title.empty() ? std::string("an app module") : std::string(module_title)) +
              ": the module is no longer running");
}

void run_steps(AppModule& module, std::span<const Step> steps) {
    AppModules& app = module.app_modules;
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Kind::click:
                if (still_running(module, step)) app.gui.mouse_click(step.x, step.y);
                break;
            case Step::Kind::drag:
                if (still_running(module, step))
                    app.gui.mouse_drag(step.x, step.y, step.x2, step.y2, true, 0.01);
                break;
            case Step::Kind::speak:
                app.speak_text(std::string(step.text));
                break;
            case Step::Kind::menu_off:
                module.menu_activated = false;
                break;
            case Step::Kind::beep:
                app.host.sound.beep(step.x, step.y);
                break;
        }
    }
}

}  // namespace velmora
