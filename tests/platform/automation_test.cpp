// The seam's UI Automation rules (element text, attach, the application's windows) over the
// simulated tree, and the simulated world itself as the control channel drives it.
#include "platform/automation.h"

#include <gtest/gtest.h>

#include "platform/sim/control.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

using sim::AutomationOp;
using sim::sim_element;

class AutomationTest : public ::testing::Test {
protected:
    void window(int id, std::uint32_t pid, const std::string& name) {
        auto element = sim_element(ControlType::window, name);
        element.pid = pid;
        world.add_window(id, element);
    }
    std::vector<std::string> names(const std::vector<ElementPtr>& elements) {
        std::vector<std::string> out;
        for (const auto& e : elements) out.push_back(e->name());
        return out;
    }
    std::string command(const std::string& line) { return sim::run_control_command(desktop, line); }

    sim::SimDesktop desktop;
    sim::SimAutomation& world = desktop.automation();
};

TEST_F(AutomationTest, ElementTextPrefersTheTextPatternWhenThereIsAClassName) {
    struct Case {
        std::string class_name;
        std::optional<std::string> text;
        bool text_fails;
        std::string expected;
    };
    const Case cases[] = {
        {"Static", "Grand Piano", false, "Grand Piano"},
        {"Static", "", false, ""},                // an empty document is the text
        {"Static", std::nullopt, false, "Name"},  // no Text pattern
        {"Static", "Grand Piano", true, "Name"},  // the read fails
        {"", "Grand Piano", false, "Name"},       // no class name: the name alone
    };
    window(1, 7, "Window");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.class_name + "|" + c.text.value_or("(none)") + (c.text_fails ? "|fails" : ""));
        world.change(1, [&](sim::SimElement& e) {
            e.name = "Name";
            e.class_name = c.class_name;
            e.text = c.text;
        });
        world.set_failing(AutomationOp::text, c.text_fails);
        EXPECT_EQ(element_text(*world.top_level_elements().at(0)), c.expected);
    }
}

TEST_F(AutomationTest, AttachByHandleTakesTheWindowsProcessAndListsOnlyItsWindows) {
    desktop.put_window(9, {"UVIWorkstation (x64 bridged)", {0, 0, 10, 10}, true, 42});
    window(1, 42, "first");
    window(2, 43, "other process");
    window(3, 42, "second");
    AutomationApp app(world);
    EXPECT_FALSE(app.attached());
    EXPECT_THROW(app.windows(), AutomationError);
    app.attach(9);
    EXPECT_EQ(app.process(), std::optional<std::uint32_t>(42));
    EXPECT_EQ(names(app.windows()), (std::vector<std::string>{"first", "second"}));

    AutomationApp gone(world);
    EXPECT_THROW(gone.attach(10), AutomationError);  // no such window
    world.set_failing(AutomationOp::attach, true);
    AutomationApp unreachable(world);
    EXPECT_THROW(unreachable.attach(9), AutomationError);
    EXPECT_FALSE(unreachable.attached());
}

TEST_F(AutomationTest, AttachByTitleNeedsExactlyOneMatchFromTheFirstCharacter) {
    struct Case {
        std::vector<std::string> titles;
        std::optional<std::uint32_t> process;  // none: the attach fails
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"Notepad", "Kontakt 6"}, std::nullopt},
        {{"Notepad", "Kontakt 7 (x64 bridged)"}, 101},
        {{"Native Instruments Kontakt 7"}, 100},  // ".*" lets the match start anywhere
        {{"Kontakt 7", "Notepad", "Kontakt 7 Player"}, std::nullopt},
        {{"kontakt 7"}, std::nullopt},  // case counts
    };
    for (const auto& c : cases) {
        std::string name;
        for (const auto& t : c.titles) name += "[" + t + "]";
        SCOPED_TRACE(name);
        world.clear();
        for (std::size_t i = 0; i < c.titles.size(); ++i)
            window(static_cast<int>(i + 1), static_cast<std::uint32_t>(100 + i), c.titles[i]);
        AutomationApp app(world);
        if (c.process) {
            EXPECT_NO_THROW(app.attach_by_title(".*Kontakt 7"));
            EXPECT_EQ(app.process(), c.process);
        } else {
            EXPECT_THROW(app.attach_by_title(".*Kontakt 7"), AutomationError);
            EXPECT_FALSE(app.attached());
        }
    }
}

TEST_F(AutomationTest, ControlChannelBuildsTheTreeAndInvokeCanChangeIt) {
    for (const char* line : {"uia window 1 42 UVI", "uia add 2 1 Button Play", "uia add 3 1 Pane Panel",
                             "uia add 4 3 Slider Volume", "uia add 5 1 ComboBox Mode", "uia class 4 Knob",
                             "uia text 4 fifty", "uia range 4 95 0 100 1 10", "uia oninvoke 2 uia remove 3",
                             "uia add 6 1 CheckBox Loop", "uia patterns 6 select"})
        ASSERT_EQ(command(line), "") << line;
    EXPECT_EQ(command("uia add 7 1 Gizmo x"), "error: unknown control type Gizmo");
    EXPECT_EQ(command("uia add 7 99 Button x").rfind("error: ", 0), 0u);  // no parent 99

    auto window = world.top_level_elements().at(0);
    EXPECT_EQ(window->process_id(), 42u);
    auto all = window->descendants();
    EXPECT_EQ(names(all), (std::vector<std::string>{"Play", "Panel", "Volume", "Mode", "Loop"}));
    EXPECT_EQ(all[2]->process_id(), 42u);
    EXPECT_EQ(element_text(*all[2]), "fifty");
    EXPECT_EQ(all[2]->range_value().value, 95);
    EXPECT_THROW(all[2]->set_range_value(100.5), AutomationError);  // beyond the maximum
    all[2]->set_range_value(100);                                   // the bound is accepted
    EXPECT_EQ(command("uia value 4"), "100\n");
    EXPECT_THROW(all[0]->range_value(), PatternMissing);
    EXPECT_THROW(all[3]->invoke_or_select(), PatternMissing);  // a combo box has neither pattern
    EXPECT_FALSE(all[3]->is_expanded());
    all[3]->expand();
    EXPECT_TRUE(all[3]->is_expanded());
    all[4]->invoke_or_select();  // Select where there is no Invoke pattern
    all[1]->set_focus();
    EXPECT_EQ(command("uia focused"), "3\n");

    all[0]->invoke_or_select();  // removes the panel and the slider in it
    EXPECT_EQ(names(window->descendants()), (std::vector<std::string>{"Play", "Mode", "Loop"}));
    EXPECT_THROW(all[2]->name(), AutomationError);  // a removed element is not available
    EXPECT_EQ(command("uia focused"), "");

    std::vector<std::string> seen;
    for (const auto& e : desktop.events())
        if (e.kind.rfind("uia-", 0) == 0) seen.push_back(e.kind + " " + e.detail);
    EXPECT_EQ(seen, (std::vector<std::string>{"uia-value 4 100", "uia-expand 5", "uia-select 6",
                                              "uia-focus 3", "uia-invoke 2"}));
}

TEST_F(AutomationTest, InjectedFailuresHitTheirOperationOnly) {
    command("uia window 1 42 UVI");
    command("uia add 2 1 Button Play");
    command("uia add 3 1 Slider Volume");
    command("uia add 4 1 ComboBox Mode");
    auto window = world.top_level_elements().at(0);
    auto all = window->descendants();
    const std::pair<std::string, std::function<void()>> ops[] = {
        {"walk", [&] { window->descendants(); }},           {"focus", [&] { all[0]->set_focus(); }},
        {"invoke", [&] { all[0]->invoke_or_select(); }},    {"expand", [&] { all[2]->expand(); }},
        {"setvalue", [&] { all[1]->set_range_value(60); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        ASSERT_EQ(command("uia fail " + name + " 1"), "");
        EXPECT_THROW(op(), AutomationError);
        for (const auto& [other, other_op] : ops)
            if (other != name) {
                EXPECT_NO_THROW(other_op()) << other;
            }
        command("uia fail " + name + " 0");
    }
    command("uia fail walk 1");
    EXPECT_THROW(world.top_level_elements(), AutomationError);
}

TEST_F(AutomationTest, KeyStateHasBothBitsAndTheGenericModifiers) {
    constexpr int tab = 0x09, shift = 0x10, left_shift = 0xA0, right_ctrl = 0xA3, ctrl = 0x11;
    EXPECT_FALSE(desktop.async_key_state(tab).down);
    desktop.key_down(tab);
    auto state = desktop.async_key_state(tab);
    EXPECT_TRUE(state.down);
    EXPECT_TRUE(state.pressed_since_query);
    state = desktop.async_key_state(tab);  // the query cleared the second bit
    EXPECT_TRUE(state.down);
    EXPECT_FALSE(state.pressed_since_query);
    desktop.send_key_up(tab);  // a synthetic key-up shows at once
    EXPECT_FALSE(desktop.async_key_state(tab).down);

    desktop.key_press(tab);  // down and up between two queries
    state = desktop.async_key_state(tab);
    EXPECT_FALSE(state.down);
    EXPECT_TRUE(state.pressed_since_query);

    desktop.key_down(left_shift);
    EXPECT_TRUE(desktop.async_key_state(shift).down);
    desktop.key_up(left_shift);
    state = desktop.async_key_state(shift);
    EXPECT_FALSE(state.down);
    EXPECT_FALSE(state.pressed_since_query);  // the previous query took it
    desktop.key_press(right_ctrl);
    EXPECT_TRUE(desktop.async_key_state(ctrl).pressed_since_query);
    EXPECT_TRUE(desktop.async_key_state(right_ctrl).pressed_since_query);
}

}  // namespace
}  // namespace platform
