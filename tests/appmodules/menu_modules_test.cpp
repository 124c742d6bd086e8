#include "appmodules/menu_modules.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/appmodules/app_modules_fixture.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

using testing::plugin_window;
using Actions = std::vector<std::string>;

// One action of a module: the hot key that reaches it (or, for an action without an item, its
// name), the spoken form of its menu item, and what it does to a window at (100, 50).
struct ItemCase {
    std::string hotkey;
    std::string announced;
    Actions actions;
    bool switches_menu_off = false;
    std::string action_name = "";
};

struct ModuleCase {
    std::string title;
    std::function<std::shared_ptr<AppModule>(AppModules&)> make;
    std::vector<ItemCase> items;
};

std::vector<ModuleCase> module_cases() {
    const auto vol = [](int from, int to) {
        return Actions{"press left " + std::to_string(from) + " 211", "move " + std::to_string(from) + " 211",
                       "move " + std::to_string(to) + " 211", "release left " + std::to_string(to) + " 211"};
    };
    return {
        {"Kontakt",
         [](AppModules& a) { return KontaktModule::create(a, plugin_window); },
         {
             {"<CTRL>+l",
              "Load patch button <CTRL>+l. Loads a new patch",
              {"click left 774 102", "click left 816 159"}},
             {"<CTRL>+r",
              "Discarde patch button <CTRL>+r. Discardes a previously loaded patch",
              {"click left 774 102", "click left 854 320"}},
             {"<34>", "Volume down button page down. ", vol(1014, 1010)},
             {"<33>", "Volume up button page up. ", vol(1014, 1018)},
             {"<CTRL>+1",
              "Previous patch button <CTRL>+1. Loads the previous patch in the current directory",
              {"say Previous patch", "click left 747 171"}},
             {"<CTRL>+2",
              "Next patch button <CTRL>+2. Loads the next patch in the current directory",
              {"click left 762 171"}},
             {"<SHIFT>+1",
              "Previous snapshot button <SHIFT>+1. Loads the previous snapshot",
              {"click left 790 172", "click left 694 197"}},
             {"<SHIFT>+2",
              "Next snapshot button <SHIFT>+2. Loads the next snapshot",
              {"click left 790 172", "click left 710 197"}},
         }},
        {"Serum",
         [](AppModules& a) { return Serum::create(a, plugin_window); },
         {
             {"<CTRL>+1",
              "Previous preset button <CTRL>+1. Loads the previous preset",
              {"click left 856 403", "click left 794 93"}},
             {"<CTRL>+2",
              "Next preset button <CTRL>+2. Loads the next preset",
              {"click left 856 403", "click left 816 93"}},
             {"<CTRL>+3",
              "Dismiss errors button <CTRL>+3. Dismisses the possible errors occuring when a sample is "
              "missing",
              {"click left 856 403"}},
             {"<CTRL>+p", "Preset menu button <CTRL>+p. Opens the preset menu", {"click left 571 94"}, true},
             {"<CTRL>+m", "Main menu button <CTRL>+m. Opens the main menu", {"click left 864 90"}, true},
         }},
        {"Icarus",
         [](AppModules& a) { return Icarus::create(a, plugin_window); },
         {
             {"<CTRL>+3",
              "Previous folder button <CTRL>+3. Loads the previous preset folder",
              {"click left 130 170"}},
             {"<CTRL>+4",
              "Next folder button <CTRL>+4. Loads the next preset folder",
              {"click left 130 185"}},
             {"<CTRL>+1",
              "Previous preset button <CTRL>+1. Loads the previous preset",
              {"click left 130 215"}},
             {"<CTRL>+2", "Next preset button <CTRL>+2. Loads the next preset", {"click left 130 225"}},
         }},
        {"ContentMissing",
         [](AppModules& a) { return ContentMissing::create(a, plugin_window); },
         {
             {"<CTRL>+b",
              "Browse button <CTRL>+b. Opens a browse dialog for missing content",
              {"click left 318 321", "click left 353 420"}},
         }},
        {"Kontakt7",
         [](AppModules& a) { return Kontakt7::create(a, plugin_window); },
         {
             {"<ctrl>+f",
              "File menu button ctrl+f. Opens the file menu",
              {"click left 272 96", "say File menu toggled"}},
             {"<ctrl>+l",
              "Load instrument button ctrl+l. Loads a new instrument",
              {"click left 289 84", "click left 361 176"}},
             {"<shift>+l",
              "Load recent button shift+l. Opens the load recent menu",
              {"click left 289 84", "click left 361 200"}},
             {"<ctrl>+s",
              "Save multi as button ctrl+s. Opens the save multi as dialog",
              {"click left 289 84", "click left 361 232"}},
             {"<ctrl>+r",
              "Reset multi button ctrl+r. Opens a prompt to discarde all loaded instruments. Warning. If no "
              "instrument is loaded, It activates batch re-save",
              {"click left 289 84", "click left 361 312", "click left 289 84"}},
             {"",
              "",
              {"press left 700 180", "move 700 180", "move 710 180", "release left 710 180"},
              false,
              "volume"},
         }},
    };
}

class MenuModules : public testing::AppModulesTest {
protected:
    void press(const std::string& key) {
        const auto* callback = hotkeys.find(key);
        ASSERT_NE(callback, nullptr) << key;
        (*callback)();
    }
};

TEST_F(MenuModules, EveryItemIsAnnouncedAndActsAsItsTableSays) {
    for (const auto& module_case : module_cases()) {
        SCOPED_TRACE(module_case.title);
        hotkeys.clear();
        auto module = module_case.make(*app);
        EXPECT_EQ(module->title, module_case.title);

        std::size_t menu_items = 0;
        for (const auto& item : module_case.items) menu_items += item.hotkey.empty() ? 0 : 1;
        // The six menu, capture and search keys, and one key per item.
        EXPECT_EQ(hotkeys.size(), 6 + menu_items);

        // Walking the menu announces every item once, in table order.
        press("<CTRL>+<ALT>+v");
        sim.clear_events();
        for (std::size_t i = 0; i < menu_items; ++i) press("<39>");
        Actions announced;
        for (const auto& item : module_case.items)
            if (!item.hotkey.empty()) announced.push_back("say " + item.announced);
        EXPECT_EQ(actions(), announced);

        for (const auto& item : module_case.items) {
            SCOPED_TRACE(item.hotkey + item.action_name);
            module->menu_activated = true;
            const int cursor = module->menu->cursor_pos;
            sim.clear_events();
            if (item.hotkey.empty())
                module->queue_action(item.action_name);
            else
                press(item.hotkey);
            drain();
            EXPECT_EQ(actions(), item.actions);
            // Switching the menu off from an action is silent and keeps the cursor.
            EXPECT_EQ(module->menu_activated, !item.switches_menu_off);
            EXPECT_EQ(module->menu->cursor_pos, cursor);
        }
        settle_sounds();
        for (const auto& sound : sounds_started()) EXPECT_NE(sound, "menuclose.wav");
    }
}

TEST_F(MenuModules, WorkerMethodRunsTheStepsOnTheCallingThread) {
    auto module = Serum::create(*app, plugin_window);
    module->on_action("next_preset");
    EXPECT_EQ(actions(), (Actions{"click left 856 403", "click left 816 93"}));
    EXPECT_THROW(module->queue_action("no_such_action"), Error);
}

TEST_F(MenuModules, AnnounceInstrumentNameClicksThenBeeps) {
    auto module = KontaktModule::create(*app, plugin_window);
    module->announce_instrument_name();
    EXPECT_EQ(actions(), (Actions{"click left 238 171", "beep 300 300"}));
}

TEST_F(MenuModules, MenuWalkWrapsAndTogglingResetsTheCursor) {
    auto module = Serum::create(*app, plugin_window);
    const std::string first = "say Previous preset button <CTRL>+1. Loads the previous preset";
    const std::string last = "say Main menu button <CTRL>+m. Opens the main menu";

    press("<39>");  // the menu is off: nothing
    press("<CTRL>+<ALT>+v");
    ASSERT_TRUE(sim.wait_for_event("sound-start", "menuopen.wav", 5s));
    press("<37>");  // from no item to the last
    press("<39>");  // wraps to the first
    press("<CTRL>+<ALT>+v");
    ASSERT_TRUE(sim.wait_for_event("sound-start", "menuclose.wav", 5s));
    EXPECT_EQ(module->menu->cursor_pos, -1);
    press("<39>");  // off again: nothing
    press("<CTRL>+<ALT>+v");
    press("<39>");
    EXPECT_EQ(actions(), (Actions{"say Virtual menu on", last, first, "say Virtual menu off",
                                  "say Virtual menu on", first}));
}

TEST_F(MenuModules, EnterQueuesTheItemAndAMenuOpeningItemSilencesTheMenu) {
    auto module = Serum::create(*app, plugin_window);
    press("<CTRL>+<ALT>+v");
    for (int i = 0; i < 4; ++i) press("<39>");  // "Preset menu"
    sim.clear_events();
    press("<13>");
    drain();
    EXPECT_EQ(actions(), (Actions{"click left 571 94"}));
    EXPECT_TRUE(sim.wait_for_event("sound-start", "menuclick.wav", 5s));
    EXPECT_FALSE(module->menu_activated);
    EXPECT_EQ(module->menu->cursor_pos, 3);

    // Off now: the arrows and Enter do nothing, the item keys still act.
    sim.clear_events();
    press("<39>");
    press("<13>");
    press("<CTRL>+3");
    drain();
    EXPECT_EQ(actions(), (Actions{"click left 856 403"}));

    // Switching it on again starts from the first item.
    sim.clear_events();
    press("<CTRL>+<ALT>+v");
    press("<39>");
    EXPECT_EQ(actions(), (Actions{"say Virtual menu on",
                                  "say Previous preset button <CTRL>+1. Loads the previous preset"}));
}

TEST_F(MenuModules, ActivateDoesNothingWhileOffOrWithNoCurrentItem) {
    auto module = KontaktModule::create(*app, plugin_window);
    press("<13>");  // off
    press("<CTRL>+<ALT>+v");
    press("<13>");  // on, cursor -1
    drain();
    settle_sounds();
    EXPECT_EQ(actions(), (Actions{"say Virtual menu on"}));
    for (const auto& sound : sounds_started()) EXPECT_NE(sound, "menuclick.wav");
}

TEST_F(MenuModules, EnterQueuesTheQueuingMethodSoAnActionQueuedMeanwhileRunsFirst) {
    auto module = KontaktModule::create(*app, plugin_window);
    press("<CTRL>+<ALT>+v");
    press("<39>");  // "Load patch"
    sim.clear_events();
    auto gate = block_pool();
    press("<13>");
    press("<CTRL>+2");  // queues "Next patch"'s worker directly
    gate->set_value();
    drain();
    EXPECT_EQ(actions(), (Actions{"click left 762 171", "click left 774 102", "click left 816 159"}));
}

TEST_F(MenuModules, PointOutsideTheWindowSkipsOnlyThatStep) {
    struct Case {
        std::string name;
        std::function<std::shared_ptr<AppModule>(AppModules&)> make;
        std::string hotkey;
        platform::Rect window;
        Actions expected;
    };
    const Case cases[] = {
        // 750 by 100: Serum's first click (756, 353) is outside, its second (694, 43) inside.
        {"first fails",
         [](AppModules& a) { return Serum::create(a, plugin_window); },
         "<CTRL>+1",
         {100, 50, 850, 150},
         {"say Window size is not valid", "click left 794 93"}},
        // 700 by 100: Kontakt's (674, 52) is inside, (716, 109) outside.
        {"second fails",
         [](AppModules& a) { return KontaktModule::create(a, plugin_window); },
         "<CTRL>+l",
         {100, 50, 800, 150},
         {"click left 774 102", "say Window size is not valid"}},
        // A drag with its end outside is not begun.
        {"drag end fails",
         [](AppModules& a) { return KontaktModule::create(a, plugin_window); },
         "<33>",
         {100, 50, 1017, 850},
         {"say Window size is not valid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hotkeys.clear();
        auto module = c.make(*app);
        place_window(c.window);
        settle_sounds();
        sim.clear_events();
        press(c.hotkey);
        drain();
        EXPECT_EQ(actions(), c.expected);
        EXPECT_TRUE(sim.wait_for_event("sound-start", "error.wav", 5s));
        EXPECT_NE(log_text().find("ERROR: Window size invalid"), std::string::npos);
        EXPECT_FALSE(sim.is_left_down());
    }
}

TEST_F(MenuModules, ClearedRunningFlagStopsClicksAndDragsAlreadyQueued) {
    auto module = KontaktModule::create(*app, plugin_window);
    auto gate = block_pool();
    press("<CTRL>+1");
    press("<34>");
    module->running = false;  // the main loop dropped the module meanwhile
    gate->set_value();
    drain();
    EXPECT_EQ(actions(), (Actions{"say Previous patch"}));
    const std::string log = log_text();
    EXPECT_NE(log.find("INFO: Skipped the click at (647, 121) of Kontakt"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: Skipped the drag from (914, 161) to (910, 161) of Kontakt"), std::string::npos);
}

TEST_F(MenuModules, ActionQueuedBeforeItsModuleWasFreedIsLoggedAsSkipped) {
    auto module = KontaktModule::create(*app, plugin_window);
    press("<CTRL>+<ALT>+v");
    press("<39>");  // "Load patch"
    auto gate = block_pool();
    press("<13>");  // queues the item's callback behind the gate
    // The main loop drops the module and nothing else holds it.
    module->running = false;
    std::weak_ptr<AppModule> watch = module;
    module.reset();
    ASSERT_TRUE(watch.expired());
    sim.clear_events();
    gate->set_value();
    drain();
    EXPECT_EQ(actions(), Actions{});
    const std::string log = log_text();
    EXPECT_NE(log.find("INFO: Skipped the click at (674, 52) of Kontakt: the module is no longer running"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("INFO: Skipped the click at (716, 109) of Kontakt: the module is no longer running"),
              std::string::npos);
}

TEST_F(MenuModules, DroppedModuleIsFreedWhileTheTableStillHoldsItsCallbacks) {
    for (const auto& [title, make] : dispatch_table(*app)) {
        if (title == "UVIWorkstation (x64 bridged)") continue;  // no menu and no key of its own
        SCOPED_TRACE(title);
        hotkeys.clear();
        auto module = make(plugin_window);
        const HotkeyEntries listener_copy = hotkeys.snapshot();
        press("<CTRL>+<ALT>+v");
        press("<39>");
        press("<13>");
        drain();
        std::weak_ptr<AppModule> watch = module;
        module.reset();
        EXPECT_TRUE(watch.expired());

        // Keys of the dropped module do nothing any more.
        sim.clear_events();
        for (const auto& [key, callback] : listener_copy)
            if (key != "<ctrl>+d" && key != "<ctrl>+a") callback();
        drain();
        EXPECT_EQ(actions(), Actions{});
    }
}

TEST_F(MenuModules, DispatchTableServesTheFiveTitlesInOrder) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Kontakt (x64 bridged)", "Kontakt"},
        {"Content Missing", "ContentMissing"},
        {"Serum (x64 bridged)", "Serum"},
        {"Icarus (x64 bridged)", "Icarus"},
        {"UVIWorkstation (x64 bridged)", "UVIWorkstation"},
    };
    const auto table = dispatch_table(*app);
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].first, expected[i].first);
        auto module = table[i].second(plugin_window);
        EXPECT_EQ(module->title, expected[i].second);
        EXPECT_EQ(module->hwnd, plugin_window);
        EXPECT_TRUE(module->running);
        EXPECT_FALSE(module->menu_activated);
        module->running = false;  // as the main loop does when it gives a module up
    }
}

TEST_F(MenuModules, ModuleOpenSoundFollowsTheOption) {
    struct Case {
        std::string settings_file;  // empty: no file, the defaults
        bool sound;
    };
    const Case cases[] = {
        {"", true},
        {R"({"play_supported_module_sounds": 0})", false},
        {R"({"play_supported_module_sounds": false})", false},
        {R"({"play_supported_module_sounds": "0"})", true},
        {R"({"play_start_shutdown_sounds": 1})", true},  // a missing key counts as its default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings_file);
        testing::TempDir folder;
        if (!c.settings_file.empty()) testing::write_file(folder / "settings.json", c.settings_file);
        Settings options(sim, folder / "settings.json");
        options.load();
        AppModules component(sim.platform(), world.sounds, options, hotkeys, gui_speech, folder.path());
        sim.clear_events();
        auto module = Icarus::create(component, plugin_window);
        settle_sounds();
        EXPECT_EQ(sounds_started(),
                  c.sound ? std::vector<std::string>{"moduleopen.wav"} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace velmora
