#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "appmodules/app_module.h"
#include "appmodules/app_modules.h"
#include "appmodules/menu_modules.h"
#include "common/log.h"
#include "platform/sim/sim_desktop.h"
#include "tests/support/temp_dir.h"
#include "tests/support/sim_world.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (platform::WindowHandle h = 1; h <= 8; ++h) sim.remove_window(h);
        log::open(dir / "Velmora.log");
    }
    void TearDown() override { log::close(); }

    void make_loop(const std::string& settings_content = "") {
        std::filesystem::remove(dir / "settings.json");
        if (!settings_content.empty()) testing::write_file(dir / "settings.json", settings_content);
        settings = std::make_unique<Settings>(sim, dir / "settings.json");
        settings->load();
        menu = std::make_unique<VirtualMenuComponent>(sim, [] {});
        speech = std::make_unique<SpeechOutput>(sim, sim);
        app_modules = std::make_unique<AppModules>(sim.platform(), world.sounds, *settings, menu->hotkeys, *speech,
                                                   dir.path());
        loop = std::make_unique<MainLoop>(sim.platform(), *menu, app_modules->gui, world.sounds, *settings,
                                          *speech, dispatch_table(*app_modules));
        loop->setup();
        sim.clear_events();
    }

    // Brings a window with the title to the front and runs one pass.
    void front(const std::string& title) {
        static platform::WindowHandle next = 1;
        const platform::WindowHandle handle = next++ % 8 + 1;
        sim.put_window(handle, {title, {100, 50, 1300, 850}, true, 1});
        sim.set_foreground(handle);
        ASSERT_FALSE(loop->pass());
    }

    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& [key, callback] : menu->hotkeys.snapshot()) out.push_back(key);
        return out;
    }
    std::vector<std::string> sounds() const {
        std::vector<std::string> out;
        for (const auto& e : sim.events_of("sound-start")) out.push_back(e.detail);
        return out;
    }

    testing::SimWorld& world = testing::SimWorld::get();
    platform::sim::SimDesktop& sim = world.sim;
    testing::TempDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<VirtualMenuComponent> menu;
    std::unique_ptr<SpeechOutput> speech;
    std::unique_ptr<AppModules> app_modules;
    std::unique_ptr<MainLoop> loop;
};

const std::vector<std::string> kontakt_keys = {
    "<CTRL>+<ALT>+q", "<CTRL>+<ALT>+v", "<39>",      "<37>",      "<13>",      "<ctrl>+d", "<ctrl>+a",
    "<CTRL>+l",       "<CTRL>+r",       "<34>",      "<33>",      "<CTRL>+1",  "<CTRL>+2", "<SHIFT>+1",
    "<SHIFT>+2"};

TEST_F(MainLoopTest, TitleSequencesDecideTheActiveModuleTableAndSounds) {
    struct Case {
        std::vector<std::string> titles;
        std::string settings;
        const char* active;  // the active module's title, or nullptr
        std::vector<std::string> sounds;
        int restarts;
    };
    const std::string quiet = "{\"play_start_shutdown_sounds\": 1, \"play_supported_module_sounds\": 0}";
    const Case cases[] = {
        {{""}, "", nullptr, {}, 0},
        {{"Notepad", "Notepad", "Notepad"}, "", nullptr, {}, 1},
        {{"kontakt (x64 bridged)"}, "", nullptr, {}, 1},
        {{"Kontakt (x64 bridged) "}, "", nullptr, {}, 1},
        {{"Notepad", "Explorer"}, "", nullptr, {}, 2},
        {{"Kontakt (x64 bridged)"}, "", "Kontakt", {"moduleopen.wav"}, 1},
        {{"Kontakt (x64 bridged)", "Kontakt (x64 bridged)"}, "", "Kontakt", {"moduleopen.wav"}, 1},
        {{"Kontakt (x64 bridged)", "Content Missing"}, "", "ContentMissing", {"moduleopen.wav", "moduleopen.wav"}, 2},
        {{"Serum (x64 bridged)", "Notepad"}, "", nullptr, {"moduleopen.wav", "moduleclose.wav"}, 2},
        {{"Icarus (x64 bridged)", "Notepad"}, quiet, nullptr, {}, 2},
        {{"Kontakt (x64 bridged)", "Notepad", "Kontakt (x64 bridged)"}, "", "Kontakt",
         {"moduleopen.wav", "moduleclose.wav", "moduleopen.wav"}, 3},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const auto& t : c.titles) name += "[" + t + "]";
        SCOPED_TRACE(name);
        make_loop(c.settings);
        int restarts = 0;
        const HotkeyListener* listener = menu->key_listener_thread.get();
        std::shared_ptr<AppModule> first;
        for (const auto& title : c.titles) {
            front(title);
            if (menu->key_listener_thread.get() != listener) ++restarts;
            listener = menu->key_listener_thread.get();
            if (!first) first = loop->active_app();
        }
        if (c.active) {
            ASSERT_TRUE(loop->active_app());
            EXPECT_EQ(loop->active_app()->title, c.active);
            EXPECT_TRUE(loop->active_app()->running);
        } else {
            EXPECT_FALSE(loop->active_app());
        }
        // A module given up has its running flag cleared.
        if (first && first != loop->active_app()) {
            EXPECT_FALSE(first->running);
        }
        std::this_thread::sleep_for(30ms);
        // Each sound starts on a thread of its own, so only which sounds started is certain.
        auto heard = sounds();
        auto expected = c.sounds;
        std::sort(heard.begin(), heard.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(restarts, c.restarts);
        if (!c.active) {
            EXPECT_EQ(keys(), std::vector<std::string>{"<CTRL>+<ALT>+q"});
        }
    }
}

TEST_F(MainLoopTest, ModuleKeysFollowTheQuitKeyAndAreReplacedOnChange) {
    make_loop();
    front("Kontakt (x64 bridged)");
    EXPECT_EQ(keys(), kontakt_keys);
    front("Content Missing");
    const auto now = keys();
    EXPECT_EQ(now.front(), "<CTRL>+<ALT>+q");
    EXPECT_EQ(std::count(now.begin(), now.end(), "<CTRL>+l"), 0);
}

TEST_F(MainLoopTest, QuitLogsPlaysTheShutdownSoundToItsEndAndSpeaks) {
    make_loop();
    front("Kontakt (x64 bridged)");
    ASSERT_TRUE(sim.wait_for_event("sound-end", "moduleopen.wav", 5s));
    sim.clear_events();
    loop->quit();
    EXPECT_EQ(loop->pass(), std::optional<int>(0));
    std::vector<std::string> tail;
    for (const auto& e : sim.events()) tail.push_back(e.kind + " " + e.detail);
    ASSERT_GE(tail.size(), 4u);
    tail.erase(tail.begin(), tail.end() - 4);
    // The farewell gets a bounded wait, so that a voice speaking inside the process is heard out.
    EXPECT_EQ(tail,
              (std::vector<std::string>{"sound-start shutdown.wav", "sound-end shutdown.wav",
                                        "speech sapi: Velmora is terminated", "speech-wait sapi: 5000"}));
    EXPECT_NE(testing::read_file(dir / "Velmora.log").find("INFO: Exiting. "), std::string::npos);
    // No module-close sound, and the module is left as it was.
    EXPECT_TRUE(loop->active_app()->running);
}

TEST_F(MainLoopTest, UviTitleBuildsTheUiAutomationModuleAndAFailedWalkDoesNotEndTheProgram) {
    auto& world = sim.automation();
    world.clear();
    auto window = platform::sim::sim_element(platform::ControlType::window, "UVI");
    window.pid = 1;  // the pid that front() gives its windows
    world.add_window(100, window);
    world.add_element(101, 100, platform::sim::sim_element(platform::ControlType::button, "Play"));
    make_loop();
    front("UVIWorkstation (x64 bridged)");
    ASSERT_TRUE(loop->active_app());
    const auto uvi = loop->active_app();
    EXPECT_EQ(uvi->title, "UVIWorkstation");
    EXPECT_TRUE(uvi->running);
    EXPECT_EQ(keys(), std::vector<std::string>{"<CTRL>+<ALT>+q"});  // no key of its own
    EXPECT_TRUE(sim.wait_for_event("speech", "sapi: Refreshing done", 5s));
    front("Notepad");
    EXPECT_FALSE(uvi->running);  // its key-polling thread ends

    // A walk that fails while the module is built leaves the program running.
    world.set_failing(platform::sim::AutomationOp::walk, true);
    sim.clear_events();
    front("UVIWorkstation (x64 bridged)");
    ASSERT_TRUE(loop->active_app());
    EXPECT_FALSE(loop->active_app()->running);
    EXPECT_TRUE(sim.events_of("box").empty());
    EXPECT_TRUE(sim.wait_for_event("speech", "sapi: Can't load the UVIWorkstation module", 5s));
    EXPECT_FALSE(loop->pass());
    EXPECT_TRUE(sim.events_of("box").empty());
    world.clear();
}

TEST_F(MainLoopTest, QuitKeyReachesTheLoopThroughTheListener) {
    make_loop("{\"play_start_shutdown_sounds\": 0}");
    front("Notepad");
    sim.key_down(0xA3);  // right Ctrl
    sim.key_down(0xA4);
    sim.key_press('Q');
    sim.key_up(0xA4);
    sim.key_up(0xA3);
    std::optional<int> status;
    for (int i = 0; i < 200 && !status; ++i) {
        status = loop->pass();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(status, std::optional<int>(0));
    EXPECT_TRUE(sim.events_of("sound-start").empty());
}

}  // namespace
}  // namespace velmora
