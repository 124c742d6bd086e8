#pragma once

#include <memory>

#include "app/main_loop.h"
#include "app/update_check.h"
#include "core/asset_database.h"
#include "core/command_pool.h"
#include "core/config.h"
#include "core/fernet.h"
#include "core/settings.h"
#include "core/sound.h"
#include "core/speech_output.h"
#include "menu/gui.h"
#include "menu/virtual_menu_component.h"
#include "platform/platform.h"
#include "update/http_client.h"
#include "update/updater.h"

namespace velmora {

class AppModules;

// A failure that no step handles: logged when the log is open, otherwise shown in one box.
void report_unlisted_failure(platform::Dialogs& dialogs, const std::exception_ptr& error);

// Velmora from start to end: builds the shared components in their fixed order, opens the log,
// guards the single instance, loads the settings, counts the start and hands the main thread to
// the main loop.
class Application {
public:
    Application(platform::Platform& platform, Config config);
    ~Application();

    // Runs start-up and then the main loop; ends the process.
    [[noreturn]] void run();

private:
    void start_up();
    void set_up_components();
    void refuse_second_instance();
    void load_settings();

    platform::Platform& platform_;
    Config config_;

    // The virtual-menu component.
    std::unique_ptr<VirtualMenuComponent> menu_;
    std::unique_ptr<CommandPool> menu_cp_;
    // The window and pointer control component, with the sounds and the asset database.
    std::unique_ptr<Fernet> secure_obj_;
    std::unique_ptr<AssetDatabase> db_;
    Assets assets_;
    std::unique_ptr<Sounds> sounds_;
    std::unique_ptr<SpeechOutput> gui_speech_;
    // The settings component.
    std::unique_ptr<Settings> settings_;
    // The app-module component.
    std::unique_ptr<AppModules> app_modules_;
    // The main program's own.
    std::unique_ptr<SpeechOutput> speech_;
    std::unique_ptr<MainLoop> main_loop_;
    std::unique_ptr<http::HttpClient> http_;
    std::unique_ptr<Updater> updater_instance_;
    std::unique_ptr<UpdateCheck> update_check_;
};

}  // namespace velmora
