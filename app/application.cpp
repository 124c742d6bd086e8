#include "app/application.h"

#include <filesystem>

#include "appmodules/app_modules.h"
#include "appmodules/menu_modules.h"
#include "common/error.h"
#include "common/exit_request.h"
#include "common/log.h"
#include "common/utf8.h"
#include "core/run_counter.h"
#include "core/version.h"

namespace velmora {

Application::Application(platform::Platform& platform, Config config)
    : platform_(platform), config_(std::move(config)) {}

Application::~Application() = default;

void Application::set_up_components() {
    menu_ = std::make_unique<VirtualMenuComponent>(platform_.keyboard, [this] {
        // A failed hot-key callback is heard as well as logged; the listener goes on.
        if (sounds_) sounds_->aplay_memory("error.wav");
    });
    menu_cp_ = std::make_unique<CommandPool>();

    secure_obj_ = std::make_unique<Fernet>(config_.asset_key);
    db_ = std::make_unique<AssetDatabase>("data.dat", *secure_obj_);
    assets_ = load_assets(*db_, platform_.dialogs);
    sounds_ = std::make_unique<Sounds>(assets_, platform_.sound, platform_.dialogs);
    gui_speech_ = std::make_unique<SpeechOutput>(platform_.environment, platform_.speech);

    settings_ = std::make_unique<Settings>(platform_.environment);

    app_modules_ = std::make_unique<AppModules>(platform_, *sounds_, *settings_, menu_->hotkeys, *gui_speech_);
}

void Application::refuse_second_instance() {
    sounds_->aplay_memory("error.wav");
    platform_.dialogs.message_box("The Velmora is already running", "Error",
                                  platform::mb::ok | platform::mb::icon_error);
    request_exit(1);
}

void Application::load_settings() {
    try {
        settings_->load();
    } catch (const SettingsCorrupted&) {
        sounds_->aplay_memory("error.wav");
        platform_.dialogs.message_box(
            "Your settings file seems to be corrupted. Delete the 'settings.json' file and run the program again",
            "Error", platform::mb::ok | platform::mb::icon_error);
        request_exit(1);
    }
}

void Application::run() {
    // Every end happens here, before anything is unwound: background threads still use the
    // components.
    try {
        start_up();
        main_loop_->main_loop([this] { update_check_->start(); });
    } catch (const ExitRequest& request) {
        end_process(request.status);
    } catch (...) {
        report_unlisted_failure(platform_.dialogs, std::current_exception());
        end_process(1);
    }
}

void report_unlisted_failure(platform::Dialogs& dialogs, const std::exception_ptr& error) {
    // The status stays 1, but a word is left behind: in the log once it exists, otherwise in a box.
    if (log::is_open()) {
        log::error("Velmora could not go on: " + error_text(error), error);
    } else {
        dialogs.message_box("Velmora could not start: " + error_text(error), "Error",
                            platform::mb::ok | platform::mb::icon_error);
    }
}

void Application::start_up() {
    set_up_components();
    log::open("Velmora.log");
    speech_ = std::make_unique<SpeechOutput>(platform_.environment, platform_.speech);
    main_loop_ = std::make_unique<MainLoop>(platform_, *menu_, app_modules_->gui, *sounds_, *settings_, *speech_,
                                            dispatch_table(*app_modules_));
    std::string service_url = config_.service_url;
    while (!service_url.empty() && service_url.back() == '/') service_url.pop_back();
    http_ = http::make_http_client(path_from_utf8(config_.ca_file));
    updater_instance_ = std::make_unique<Updater>(std::string(app_version), service_url + "/api/", *http_,
                                                  platform_.environment, platform_.shell);
    // The update check holds the two service credentials.
    update_check_ = std::make_unique<UpdateCheck>(platform_, *http_, *updater_instance_, *sounds_, *settings_,
                                                  *speech_, config_);

    // The update installer leaves its script behind; it has done its work.
    std::error_code ignored;
    std::filesystem::remove("_updater.bat", ignored);

    if (!platform_.instance.acquire(config_.mutex_name)) refuse_second_instance();

    log::info("Initializing");
    load_settings();
    advance_run_counter(*db_, platform_.dialogs);
    if (settings_->option_on("play_start_shutdown_sounds")) sounds_->aplay_memory("start.wav");
    speech_->speak("Velmora is ready!");
}

}  // namespace velmora
