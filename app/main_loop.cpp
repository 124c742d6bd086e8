#include "app/main_loop.h"

#include <algorithm>
#include <chrono>

#include "appmodules/app_module.h"
#include "common/error.h"
#include "common/exit_request.h"
#include "common/log.h"

namespace velmora {
namespace {

constexpr std::chrono::seconds farewell_time{5};

}  // namespace

MainLoop::MainLoop(platform::Platform& platform, VirtualMenuComponent& menu, Gui& gui, const Sounds& sounds,
                   const Settings& settings, const SpeechOutput& speech, DispatchTable dispatch)
    : platform_(platform),
      menu_(menu),
      gui_(gui),
      sounds_(sounds),
      settings_(settings),
      speech_(speech),
      dispatch_(std::move(dispatch)) {}

void MainLoop::reset_hotkeys() {
    menu_.hotkeys.reset_to({{quit_key, [this] { quit(); }}});
}

void MainLoop::setup() {
    active_app_.reset();
    title_.clear();
    new_title_.clear();
    reset_hotkeys();
    menu_.start_key_listener_thread();
}

std::optional<int> MainLoop::pass() {
    if (exit_) {
        log::info("Exiting");
        if (settings_.option_on("play_start_shutdown_sounds")) sounds_.play_memory("shutdown.wav");
        speech_.speak("Velmora is terminated");
        // The system voice speaks inside this process: the farewell gets a few seconds to be heard.
        speech_.wait_until_spoken(farewell_time);
        return 0;
    }
    hwnd_ = platform_.desktop.foreground_window();
    new_title_ = gui_.get_window_title(hwnd_);
    if (active_app_) active_app_->loop();
    if (title_ != new_title_) on_title_change();
    return std::nullopt;
}

void MainLoop::on_title_change() {
    reset_hotkeys();
    const auto row = std::find_if(dispatch_.begin(), dispatch_.end(),
                                  [&](const auto& entry) { return entry.first == new_title_; });
    if (row != dispatch_.end()) {
        if (active_app_) active_app_->running = false;
        active_app_ = row->second(hwnd_);
    } else {
        if (active_app_) {
            active_app_->running = false;
            if (settings_.option_on("play_supported_module_sounds")) sounds_.aplay_memory("moduleclose.wav");
        }
        active_app_.reset();
    }
    title_ = new_title_;
    menu_.start_key_listener_thread();
}

void MainLoop::main_loop(const std::function<void()>& start_update_check) {
    setup();
    if (start_update_check) start_update_check();
    try {
        while (true) {
            if (auto status = pass()) end_process(*status);
            platform_.clock.sleep(0.005);
        }
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        const auto error = std::current_exception();
        log::error("Main loop error: " + error_text(error), error);
        sounds_.aplay_memory("error.wav");
        platform_.dialogs.message_box(
            "The application has encountered an internal error. Read the 'Velmora.log' file for more information",
            "Error", platform::mb::ok | platform::mb::icon_error);
        end_process(1);
    }
}

}  // namespace velmora
