#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appmodules/app_module.h"
#include "core/settings.h"
#include "core/sound.h"
#include "core/speech_output.h"
#include "menu/gui.h"
#include "menu/virtual_menu_component.h"
#include "platform/platform.h"

namespace velmora {

inline constexpr const char* quit_key = "<CTRL>+<ALT>+q";

// Follows the foreground window on the main thread: gives the active module its per-pass call,
// swaps modules when the title changes and restarts the hot-key listener after every change.
class MainLoop {
public:
    MainLoop(platform::Platform& platform, VirtualMenuComponent& menu, Gui& gui, const Sounds& sounds,
             const Settings& settings, const SpeechOutput& speech, DispatchTable dispatch);

    // The quit key's callback; runs on the listener's thread.
    void quit() { exit_ = true; }

    // Set-up before the first pass: the quit key alone, the listener, the update check.
    void setup();
    // One pass; gives the exit status once the quit flag was found set.
    std::optional<int> pass();
    // Set-up, then a pass every 5 ms until quit; an error in a pass is reported and ends the
    // program with status 1. Never returns.
    [[noreturn]] void main_loop(const std::function<void()>& start_update_check);

    const std::shared_ptr<AppModule>& active_app() const { return active_app_; }
    const std::string& title() const { return title_; }

private:
    void reset_hotkeys();
    void on_title_change();

    platform::Platform& platform_;
    VirtualMenuComponent& menu_;
    Gui& gui_;
    const Sounds& sounds_;
    const Settings& settings_;
    const SpeechOutput& speech_;
    DispatchTable dispatch_;

    std::atomic<bool> exit_{false};
    platform::WindowHandle hwnd_ = 0;
    std::string new_title_;
    std::string title_;
    std::shared_ptr<AppModule> active_app_;
};

}  // namespace velmora
