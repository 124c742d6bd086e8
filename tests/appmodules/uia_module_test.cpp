// The UI Automation modules over the simulated tree. Passes of the key-polling thread are driven
// one at a time, without the thread, except where the thread itself is the subject.
#include "appmodules/uia_module.h"

#include <gtest/gtest.h>

#include <thread>

#include "appmodules/uia_rules.h"
#include "tests/appmodules/app_modules_fixture.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using platform::ControlType;
using platform::sim::AutomationOp;
using platform::sim::sim_element;
using testing::plugin_rect;
using testing::plugin_window;
using Texts = std::vector<std::string>;

constexpr std::uint32_t uvi_pid = 4300;
constexpr int vk_tab = 0x09, vk_return = 0x0D, vk_space = 0x20, vk_up = 0x26, vk_down = 0x28,
              vk_lshift = 0xA0, vk_lctrl = 0xA2, vk_lalt = 0xA4;

const Texts refresh_texts = {"Refreshing the elements list...", "Refreshing done"};

class UiaModuleTest : public testing::AppModulesTest {
protected:
    void SetUp() override {
        AppModulesTest::SetUp();
        sim.set_position({500, 400});
        world.clear();
        release_keys();
        sim.put_window(plugin_window, {"UVIWorkstation (x64 bridged)", plugin_rect, true, uvi_pid});
        sim.clear_events();
    }
    void TearDown() override {
        if (module) module->running = false;
        sim.set_recording_waits(false);
        release_keys();
        world.clear();
        AppModulesTest::TearDown();
    }

    void release_keys() {
        for (int vk : {vk_tab, vk_return, vk_space, vk_up, vk_down, vk_lshift, vk_lctrl, vk_lalt}) {
            sim.key_up(vk);
            sim.async_key_state(vk);
        }
        for (int vk : {0x10, 0x11, 0x12}) sim.async_key_state(vk);
    }

    void window(int id, std::uint32_t pid = uvi_pid, const std::string& name = "UVI Workstation") {
        auto element = sim_element(ControlType::window, name);
        element.pid = pid;
        world.add_window(id, element);
    }
    void add(int id, int parent, ControlType type, const std::string& name) {
        world.add_element(id, parent, sim_element(type, name));
    }
    // Eight kept elements, the eighth holding the patch name, and a pane that is left out.
    void standard_window() {
        window(100);
        add(101, 100, ControlType::button, "Play");
        add(102, 100, ControlType::slider, "Volume");
        add(103, 100, ControlType::pane, "Panel");
        add(104, 103, ControlType::check_box, "Loop");
        add(105, 103, ControlType::combo_box, "Mode");
        add(106, 100, ControlType::text, "Label");
        add(107, 100, ControlType::radio_button, "Stereo");
        add(108, 100, ControlType::edit, "Search");
        add(109, 100, ControlType::text, "Patch");
        world.change(109, [](auto& e) {
            e.class_name = "Static";
            e.text = "Grand Piano";
        });
    }

    template <typename Module = Uvi>
    std::shared_ptr<Module> open() {
        auto made = Module::create(*app, plugin_window, false);
        module = made;
        return made;
    }
    // Either module over a window whose title pattern both attach by ("Kontakt 7").
    void open_either(bool kontakt7) {
        world.change(100, [](auto& e) { e.name = "Kontakt 7"; });
        if (kontakt7)
            open<Kontakt7New>();
        else
            open<Uvi>();
    }

    Texts names() {
        Texts out;
        for (const auto& e : *module->elements()) out.push_back(e->name());
        return out;
    }
    Texts spoken() {
        Texts out;
        for (const auto& e : sim.events_of("speech")) out.push_back(e.detail.substr(e.detail.find(": ") + 2));
        return out;
    }
    // The UI Automation operations and synthetic key-ups, in order.
    Texts operations() {
        Texts out;
        for (const auto& e : sim.events())
            if (e.kind.rfind("uia-", 0) == 0 || e.kind == "key-up") out.push_back(e.kind + " " + e.detail);
        return out;
    }
    // The same with the clock's waits, in seconds as "wait 0.1".
    Texts operations_and_waits() {
        Texts out;
        for (const auto& e : sim.events()) {
            if (e.kind == "wait") {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%g", std::stod(e.detail));
                out.push_back(std::string("wait ") + seconds);
            } else if (e.kind.rfind("uia-", 0) == 0 || e.kind == "key-up") {
                out.push_back(e.kind + " " + e.detail);
            }
        }
        return out;
    }
    void pass() { ASSERT_TRUE(module->check_pass()); }
    // A key pressed and released since the last pass.
    void tap(std::initializer_list<int> held, int vk) {
        for (int h : held) sim.key_down(h);
        sim.key_press(vk);
        pass();
        for (int h : held) sim.key_up(h);
    }
    void reset_record() { sim.clear_events(); }

    platform::sim::SimAutomation& world = sim.automation();
    std::shared_ptr<UiaModule> module;
};

TEST_F(UiaModuleTest, OpeningRefreshesTheListAndTheLoopSpeaksThePatchName) {
    standard_window();
    open();
    EXPECT_TRUE(module->connected);
    EXPECT_TRUE(module->running);
    EXPECT_EQ(module->title, "UVIWorkstation");
    EXPECT_FALSE(module->menu);
    EXPECT_EQ(spoken(), refresh_texts);
    EXPECT_EQ(names(), (Texts{"Play", "Volume", "Loop", "Mode", "Label", "Stereo", "Search", "Patch"}));
    EXPECT_TRUE(hotkeys.snapshot().empty());  // no key of its own
    EXPECT_TRUE(sim.wait_for_event("sound-start", "moduleopen.wav", 5s));
    module->loop();
    module->loop();
    EXPECT_EQ(spoken(), (Texts{refresh_texts[0], refresh_texts[1], "Grand Piano"}));
    EXPECT_EQ(module->patch_name, "Grand Piano");
}

TEST_F(UiaModuleTest, PatchNameIsSpokenOncePerChangeAndEmptyOnceAfterText) {
    standard_window();
    open();
    reset_record();
    struct Step {
        std::function<void()> change;
        Texts expected;
    };
    const Step steps[] = {
        {[] {}, {"Grand Piano"}},
        {[] {}, {}},
        {[&] { world.change(109, [](auto& e) { e.text = "Strings"; }); }, {"Strings"}},
        {[&] { world.set_failing(AutomationOp::text, true); }, {"Patch"}},  // the name stands in
        {[&] { world.set_failing(AutomationOp::text, false); }, {"Strings"}},
        {[&] { world.change(109, [](auto& e) { e.class_name.clear(); }); }, {"Patch"}},
        {[&] {  // a refresh that leaves seven elements
             world.remove(108);
             module->refresh_elements();
             reset_record();
         },
         {""}},
        {[] {}, {}},
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        step.change();
        const auto before = spoken().size();
        module->loop();
        const auto after = spoken();
        EXPECT_EQ(Texts(after.begin() + static_cast<std::ptrdiff_t>(before), after.end()), step.expected);
    }
    // Nothing while the module is not running.
    world.add_element(110, 100, sim_element(ControlType::text, "Late"));
    module->refresh_elements();
    module->running = false;
    reset_record();
    module->loop();
    EXPECT_TRUE(spoken().empty());
}

TEST_F(UiaModuleTest, PatchNameStaysSilentWithFewerThanEightElementsOrNone) {
    window(100);
    for (int id = 101; id <= 107; ++id) add(id, 100, ControlType::text, "Text " + std::to_string(id));
    open();
    reset_record();
    module->loop();
    EXPECT_TRUE(spoken().empty());
    world.clear();
    window(100);
    add(101, 100, ControlType::pane, "Pane");
    add(102, 100, ControlType::group, "Group");
    module->refresh_elements();
    EXPECT_TRUE(module->elements()->empty());
    reset_record();
    module->loop();
    tap({}, vk_tab);
    tap({}, vk_return);
    EXPECT_TRUE(spoken().empty());
    EXPECT_TRUE(operations().empty());
}

TEST_F(UiaModuleTest, RefreshKeepsTheKeptTypesInOrderOfTheLastWindowOfTheApplication) {
    window(100);
    add(101, 100, ControlType::button, "first window");
    window(200, uvi_pid + 1, "Another program");
    add(201, 200, ControlType::button, "other process");
    window(300);
    int id = 301;
    Texts kept;
    for (int type = 50000; type <= 50040; ++type) {
        const auto t = static_cast<ControlType>(type);
        // Each one inside a group, so that the walk must go deeper than the children.
        add(id, 300, ControlType::group, "group");
        add(id + 1, id, t, platform::control_type_name(t));
        if (is_kept_control_type(t)) kept.push_back(platform::control_type_name(t));
        id += 2;
    }
    open();
    EXPECT_EQ(names(), kept);
    EXPECT_EQ(kept.size(), 22u);

    // An application that lists no window leaves the list as it was.
    const auto before = module->elements();
    world.clear();
    window(200, uvi_pid + 1, "Another program");
    reset_record();
    module->refresh_elements();
    EXPECT_EQ(module->elements(), before);
    EXPECT_EQ(spoken(), refresh_texts);
}

TEST_F(UiaModuleTest, TabAndShiftTabWalkTheFocusWithWrapAround) {
    standard_window();
    open();
    reset_record();
    struct Step {
        std::initializer_list<int> held;
        int expected_index;
        const char* focused;
    };
    const Step steps[] = {
        {{}, 1, "102"},          {{}, 2, "104"},          {{vk_lshift}, 1, "102"},
        {{vk_lshift}, 0, "101"}, {{vk_lshift}, 7, "109"},  // from the first to the last
        {{}, 0, "101"},                                    // from the last to the first
        {{vk_lctrl}, 1, "102"},                            // Ctrl+Tab moves like Tab
    };
    for (const auto& step : steps) {
        tap(step.held, vk_tab);
        EXPECT_EQ(module->element_index, static_cast<std::size_t>(step.expected_index));
        EXPECT_EQ(operations(), (Texts{std::string("uia-focus ") + step.focused, "key-up 9"}));
        reset_record();
    }
    // Alt+Tab belongs to Windows, not to the module.
    tap({vk_lalt}, vk_tab);
    EXPECT_EQ(module->element_index, 1u);
    EXPECT_TRUE(operations().empty());
    EXPECT_TRUE(spoken().empty());
}

TEST_F(UiaModuleTest, HoldingTabStepsOncePerKeyDown) {
    standard_window();
    open();
    reset_record();
    sim.key_down(vk_tab);
    pass();  // the step, then the synthetic key-up releases the key
    pass();
    pass();
    EXPECT_EQ(operations(), (Texts{"uia-focus 102", "key-up 9"}));
    sim.key_down(vk_tab);  // the auto-repeat's next key-down
    pass();
    EXPECT_EQ(module->element_index, 2u);
}

TEST_F(UiaModuleTest, ModifiersCountOnlyWhileHeld) {
    standard_window();
    open();
    tap({}, vk_tab);  // the slider is current
    reset_record();
    // Pressed and released long before: typing a capital letter, copying with Ctrl+C.
    sim.key_press(vk_lshift);
    sim.key_press(vk_lctrl);
    sim.key_press(vk_lalt);
    tap({}, vk_up);
    EXPECT_EQ(world.element(102).range_value.value, 51);  // the small change
    tap({}, vk_tab);
    EXPECT_EQ(module->element_index, 2u);  // forward, and Alt did not block it
    // Held, they count.
    tap({vk_lctrl}, vk_down);
    EXPECT_EQ(world.element(102).range_value.value, 51);  // the Loop check box is current now
    tap({vk_lshift}, vk_tab);
    tap({vk_lctrl}, vk_down);
    EXPECT_EQ(world.element(102).range_value.value, 41);
}

TEST_F(UiaModuleTest, ActivationByControlType) {
    struct Case {
        ControlType type;
        bool expanded;
        Texts operations;
        Texts spoken;
    };
    const Texts error = {"Can't select the element"};
    const Case cases[] = {
        {ControlType::button, false, {"uia-invoke 101"}, refresh_texts},
        {ControlType::check_box, false, {"uia-invoke 101"}, refresh_texts},
        {ControlType::radio_button, false, {"uia-select 101"}, refresh_texts},
        {ControlType::combo_box, false, {"uia-expand 101"}, refresh_texts},
        {ControlType::combo_box, true, {}, refresh_texts},  // left open, the list rebuilt all the same
        {ControlType::edit, false, {}, error},
        {ControlType::list_item, false, {}, error},
        {ControlType::tab, false, {}, error},
        {ControlType::slider, false, {}, error},
        {ControlType::text, false, {}, error},
    };
    for (const auto& c : cases) {
        for (int key : {vk_return, vk_space}) {
            SCOPED_TRACE(platform::control_type_name(c.type) + (c.expanded ? " open" : "") +
                         (key == vk_return ? " Return" : " Space"));
            world.clear();
            window(100);
            add(101, 100, c.type, "Control");
            world.change(101, [&](auto& e) { e.expanded = c.expanded; });
            open();
            reset_record();
            tap({}, key);
            EXPECT_EQ(operations(), c.operations);
            EXPECT_EQ(spoken(), c.spoken);
        }
    }
}

TEST_F(UiaModuleTest, OnePressActivatesOnceHoweverLongTheKeyIsHeld) {
    standard_window();
    open();
    // d: key down (again while held: an auto-repeat), u: key up, p: a pass.
    struct Case {
        const char* what;
        const char* steps;
        int activations;
    };
    const Case cases[] = {
        {"held over three passes", "dpppup", 1},
        {"pressed and released between two passes", "dup", 1},
        {"held, then a second press quicker than a pass", "dpppupdup", 2},
        {"auto-repeated, then released between two passes", "dpdpdupp", 1},
    };
    for (const auto& c : cases) {
        for (int key : {vk_return, vk_space}) {
            SCOPED_TRACE(std::string(c.what) + (key == vk_return ? " Return" : " Space"));
            reset_record();
            for (const char* step = c.steps; *step != '\0'; ++step) {
                if (*step == 'd') sim.key_down(key);
                if (*step == 'u') sim.key_up(key);
                if (*step == 'p') pass();
            }
            EXPECT_EQ(operations(), Texts(static_cast<std::size_t>(c.activations), "uia-invoke 101"));
            Texts refreshes;
            for (int n = 0; n < c.activations; ++n)
                refreshes.insert(refreshes.end(), refresh_texts.begin(), refresh_texts.end());
            EXPECT_EQ(spoken(), refreshes);
        }
    }
}

TEST_F(UiaModuleTest, ActivationRebuildsTheChangedTreeAndAShorterListKeepsKeysAlive) {
    window(100);
    for (int id = 101; id <= 108; ++id) add(id, 100, ControlType::button, "Button " + std::to_string(id));
    // The last button closes a panel of five.
    world.change(108, [&](auto& e) {
        e.on_invoke = [this] {
            for (int id = 102; id <= 106; ++id) world.remove(id);
        };
    });
    open();
    tap({vk_lshift}, vk_tab);  // from the first to the last
    ASSERT_EQ(module->element_index, 7u);
    reset_record();
    tap({}, vk_return);
    EXPECT_EQ(operations(), (Texts{"uia-invoke 108"}));
    EXPECT_EQ(names(), (Texts{"Button 101", "Button 107", "Button 108"}));
    EXPECT_EQ(module->element_index, 2u);  // still the button that was current
    reset_record();
    tap({}, vk_tab);
    EXPECT_EQ(operations(), (Texts{"uia-focus 101", "key-up 9"}));
}

TEST_F(UiaModuleTest, SliderStepsAndTheirBounds) {
    standard_window();
    open();
    tap({}, vk_tab);  // Volume, 50 of 0 to 100
    reset_record();
    struct Step {
        std::initializer_list<int> held;
        int key;
        double value;
        Texts operations;
    };
    const Step steps[] = {
        {{}, vk_up, 51, {"uia-value 102 51", "key-up 38"}},
        {{vk_lctrl}, vk_up, 61, {"uia-value 102 61", "key-up 38"}},
        {{}, vk_down, 60, {"uia-value 102 60", "key-up 40"}},
        {{vk_lctrl}, vk_down, 50, {"uia-value 102 50", "key-up 40"}},
    };
    for (const auto& step : steps) {
        tap(step.held, step.key);
        EXPECT_EQ(world.element(102).range_value.value, step.value);
        EXPECT_EQ(operations(), step.operations);
        reset_record();
    }
    // 95 with a large change of 10 reaches the maximum; there, a held arrow does nothing.
    world.change(102, [](auto& e) { e.range_value.value = 95; });
    tap({vk_lctrl}, vk_up);
    EXPECT_EQ(world.element(102).range_value.value, 100);
    sim.key_down(vk_up);
    pass();
    pass();
    pass();
    sim.key_up(vk_up);
    EXPECT_EQ(operations(), (Texts{"uia-value 102 100", "key-up 38"}));
    EXPECT_TRUE(spoken().empty());

    // The arrows leave any other element alone.
    tap({}, vk_tab);
    reset_record();
    tap({}, vk_up);
    tap({}, vk_down);
    EXPECT_TRUE(operations().empty());
    EXPECT_TRUE(spoken().empty());
}

TEST_F(UiaModuleTest, TabAndUpInOnePassStepTheElementCurrentBefore) {
    standard_window();
    open();
    tap({}, vk_tab);
    reset_record();
    sim.key_press(vk_tab);
    sim.key_press(vk_up);
    pass();
    EXPECT_EQ(operations(), (Texts{"uia-focus 104", "key-up 9", "uia-value 102 51", "key-up 38"}));
}

TEST_F(UiaModuleTest, EverySyntheticKeyUpIsFollowedByATenthOfASecond) {
    // The pause keeps an auto-repeating key under ten steps a second.
    standard_window();
    open();
    sim.set_recording_waits(true);
    struct Step {
        std::initializer_list<int> held;
        int key;
        Texts operations;
    };
    const Step steps[] = {
        {{}, vk_tab, {"uia-focus 102", "key-up 9", "wait 0.1"}},
        {{}, vk_up, {"uia-value 102 51", "key-up 38", "wait 0.1"}},
        {{vk_lctrl}, vk_down, {"uia-value 102 41", "key-up 40", "wait 0.1"}},
    };
    for (const auto& step : steps) {
        reset_record();
        tap(step.held, step.key);
        EXPECT_EQ(operations_and_waits(), step.operations);
    }
    // Two key-ups in one pass: each has its own pause.
    reset_record();
    sim.key_press(vk_tab);
    sim.key_press(vk_up);
    pass();
    EXPECT_EQ(operations_and_waits(),
              (Texts{"uia-focus 104", "key-up 9", "wait 0.1", "uia-value 102 42", "key-up 38", "wait 0.1"}));
}

TEST_F(UiaModuleTest, KeyPollingThreadWaitsFiveMillisecondsAfterEachPass) {
    standard_window();
    open();
    sim.set_recording_waits(true);
    reset_record();
    std::thread polling([weak = std::weak_ptr<UiaModule>(module)] { UiaModule::check_loop(weak); });
    const auto wait_until = [](const std::function<bool()>& reached) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!reached()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };
    const bool idled = wait_until([&] { return !sim.events_of("wait").empty(); });
    sim.key_press(vk_tab);
    const bool stepped = wait_until([&] {
        const auto ops = operations_and_waits();
        const auto key_up = std::find(ops.begin(), ops.end(), "key-up 9");
        return key_up != ops.end() && ops.end() - key_up > 3;  // its pause and two more passes
    });
    module->running = false;
    polling.join();
    ASSERT_TRUE(idled && stepped);

    // Idle passes, the pass that steps (its key-up pausing on its own), and idle passes again.
    const auto ops = operations_and_waits();
    const auto step = std::find(ops.begin(), ops.end(), "uia-focus 102");
    ASSERT_NE(step, ops.end());
    EXPECT_EQ(Texts(step, step + 3), (Texts{"uia-focus 102", "key-up 9", "wait 0.1"}));
    Texts others(ops.begin(), step);
    others.insert(others.end(), step + 3, ops.end());
    EXPECT_EQ(others, Texts(others.size(), "wait 0.005"));
    EXPECT_GE(step - ops.begin(), 1);
    EXPECT_GE(ops.end() - (step + 3), 2);
}

TEST_F(UiaModuleTest, KeyUpIsRefusedWhileThePointerStandsInACornerOfTheScreen) {
    standard_window();
    open();
    // The screen was 1920 by 1080 when the component was made.
    const platform::Point corners[] = {{0, 0}, {1919, 0}, {0, 1079}, {1919, 1079}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(std::to_string(corner.x) + "," + std::to_string(corner.y));
        sim.set_position(corner);
        reset_record();
        const auto before = module->element_index.load();
        tap({}, vk_tab);
        EXPECT_NE(module->element_index, before);  // the step was made
        EXPECT_EQ(operations().size(), 1u);        // but no key-up was sent
        EXPECT_EQ(spoken(), Texts{"Can't select the element"});
    }
    sim.set_position({1, 0});
    reset_record();
    tap({}, vk_tab);
    EXPECT_EQ(operations().back(), "key-up 9");
}

TEST_F(UiaModuleTest, FailuresOfAPassAreSpokenWithTheDescriptionOnlyByKontakt7New) {
    struct Case {
        bool kontakt7;
        AutomationOp op;
        int key;
        Texts spoken;
    };
    const Case cases[] = {
        {false, AutomationOp::invoke, vk_return, {"Can't select the element"}},
        {true, AutomationOp::invoke, vk_return, {"Can't select the element the invoke failed (simulated)"}},
        {false, AutomationOp::focus, vk_tab, {}},  // a refused focus is ignored
        {true, AutomationOp::focus, vk_tab, {"Can't do it... setting the focus failed (simulated)"}},
        {false, AutomationOp::walk, vk_return, {refresh_texts[0], "Can't select the element"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.kontakt7 ? "Kontakt7New " : "Uvi ") + std::to_string(static_cast<int>(c.op)));
        world.clear();
        standard_window();
        open_either(c.kontakt7);
        ASSERT_TRUE(module->connected);
        world.set_failing(c.op, true);
        reset_record();
        tap({}, c.key);
        EXPECT_EQ(spoken(), c.spoken);
        if (c.key == vk_tab) {
            EXPECT_EQ(module->element_index, 1u);  // the index moves all the same
        }
        world.set_failing(c.op, false);
    }
}

TEST_F(UiaModuleTest, AltKeepsTabFromMovingTheFocusOnlyInUvi) {
    for (bool kontakt7 : {false, true}) {
        SCOPED_TRACE(kontakt7 ? "Kontakt7New" : "Uvi");
        world.clear();
        standard_window();
        open_either(kontakt7);
        tap({vk_lalt}, vk_tab);
        EXPECT_EQ(module->element_index, kontakt7 ? 1u : 0u);
    }
}

TEST_F(UiaModuleTest, Kontakt7NewAttachesByTitleToExactlyOneWindow) {
    struct Case {
        Texts titles;
        bool connected;
    };
    const Case cases[] = {
        {{"Notepad"}, false},
        {{"Kontakt 7 (x64 bridged)", "Notepad"}, true},
        {{"Kontakt 7", "Kontakt 7 Player"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles.front());
        world.clear();
        int id = 100;
        for (const auto& title : c.titles) {
            window(id, uvi_pid, title);
            add(id + 1, id, ControlType::button, "Button in " + title);
            id += 10;
        }
        reset_record();
        const std::string log_before = log_text();
        auto k7 = open<Kontakt7New>();
        EXPECT_EQ(k7->title, "Kontakt 7");
        EXPECT_EQ(k7->connected, c.connected);
        EXPECT_EQ(k7->running, c.connected);
        if (c.connected) {
            EXPECT_EQ(spoken(), refresh_texts);
            EXPECT_EQ(names(), (Texts{"Button in Notepad"}));  // the last window of that process
        } else {
            EXPECT_EQ(spoken(), Texts{"Can't load the Kontakt 7 module"});
            EXPECT_EQ(log_text(), log_before);  // nothing is logged for this module
        }
    }
}

TEST_F(UiaModuleTest, FailedAttachGivesOneMessageAnErrorRecordAndASilentModule) {
    struct Case {
        const char* what;
        std::function<void()> cause;
        Texts spoken;
    };
    const Case cases[] = {
        {"unreachable",
         [&] { world.set_failing(AutomationOp::attach, true); },
         {"Can't load the UVIWorkstation module"}},
        {"window gone", [&] { sim.remove_window(plugin_window); }, {"Can't load the UVIWorkstation module"}},
        // A failed first walk is handled the same way instead of ending the program.
        {"first walk",
         [&] { world.set_failing(AutomationOp::walk, true); },
         {refresh_texts[0], "Can't load the UVIWorkstation module"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.clear();
        standard_window();
        sim.put_window(plugin_window, {"UVIWorkstation (x64 bridged)", plugin_rect, true, uvi_pid});
        c.cause();
        reset_record();
        const std::string log_before = log_text();
        open();
        EXPECT_FALSE(module->running);
        EXPECT_EQ(spoken(), c.spoken);
        const std::string logged = log_text().substr(log_before.size());
        EXPECT_EQ(logged.rfind("ERROR: Can't load the UVIWorkstation module: ", 0), 0u) << logged;
        EXPECT_GT(std::count(logged.begin(), logged.end(), '\n'), 1);  // the trace follows
        world.set_failing(AutomationOp::walk, false);
        EXPECT_FALSE(module->check_pass());
        module->loop();
        EXPECT_EQ(spoken(), c.spoken);
    }
}

TEST_F(UiaModuleTest, PrevElementStepsBackAndOnlyKontakt7NewSpeaks) {
    struct Case {
        bool kontakt7;
        bool empty;
        bool shift;
        Texts spoken;
        Texts operations;
    };
    const Case cases[] = {
        {false, false, false, {}, {"uia-focus 109"}},
        {false, false, true, {}, {"uia-focus 109"}},
        {false, true, false, {}, {}},
        {true, false, false, {}, {"uia-focus 109"}},
        {true, false, true, {"Shift down"}, {"uia-focus 109"}},
        {true, true, false, {"Can't do it..."}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kontakt7 ? "Kontakt7New" : "Uvi") + (c.empty ? " empty" : "") +
                     (c.shift ? " shift" : ""));
        world.clear();
        if (c.empty)
            window(100, uvi_pid, "Kontakt 7");
        else
            standard_window();
        open_either(c.kontakt7);
        reset_record();
        if (c.shift) sim.key_down(vk_lshift);
        module->prev_element();
        sim.key_up(vk_lshift);
        EXPECT_EQ(spoken(), c.spoken);
        EXPECT_EQ(operations(), c.operations);
    }
}

TEST_F(UiaModuleTest, KeyPollingEndsWhenRunningIsClearedOrTheModuleIsGone) {
    standard_window();
    open();
    std::thread polling([weak = std::weak_ptr<UiaModule>(module)] { UiaModule::check_loop(weak); });
    sim.key_press(vk_tab);
    ASSERT_TRUE(sim.wait_for_event("uia-focus", "102", 10s));
    module->running = false;
    polling.join();

    open();
    std::thread second([weak = std::weak_ptr<UiaModule>(module)] { UiaModule::check_loop(weak); });
    module.reset();
    second.join();
}

}  // namespace
}  // namespace velmora
