#include "appmodules/uia_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {

using platform::ControlType;

TEST(UiaRules, KeptControlTypesAreExactlyTheTwentyTwo) {
    const std::set<std::string> kept = {
        "Button",     "CheckBox", "RadioButton", "ComboBox", "Edit", "Tab",   "Slider",   "Header",
        "HeaderItem", "DataItem", "ListItem",    "DataGrid", "List", "Table", "MenuItem", "MenuBar",
        "Menu",       "ToolTip",  "ToolBar",     "TreeItem", "Tree", "Text"};
    int count = 0;
    for (int id = 50000; id <= 50040; ++id) {
        const auto type = static_cast<ControlType>(id);
        const std::string name = platform::control_type_name(type);
        SCOPED_TRACE(name);
        EXPECT_EQ(is_kept_control_type(type), kept.count(name) == 1);
        count += is_kept_control_type(type);
    }
    EXPECT_EQ(count, 22);
    EXPECT_FALSE(is_kept_control_type(static_cast<ControlType>(50100)));
}

TEST(UiaRules, FocusStepsWrapAroundAtBothEnds) {
    struct Case {
        std::size_t count, index;
        bool backward;
        std::size_t expected;
    };
    const Case cases[] = {
        {5, 0, false, 1}, {5, 3, false, 4}, {5, 4, false, 0},  // the last goes to the first
        {5, 4, true, 3},  {5, 1, true, 0},  {5, 0, true, 4},   // the first goes to the last
        {1, 0, false, 0},                                      // a single element keeps the focus
        {1, 0, true, 0},  {2, 1, false, 0}, {2, 0, true, 1},
        {3, 7, false, 0},  // an index past the end counts as the last element
        {3, 7, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.index) +
                     (c.backward ? " back" : " on"));
        EXPECT_EQ(next_focus_index(c.count, c.index, c.backward), c.expected);
    }
}

TEST(UiaRules, ActivationByControlType) {
    for (int id = 50000; id <= 50040; ++id) {
        const auto type = static_cast<ControlType>(id);
        SCOPED_TRACE(platform::control_type_name(type));
        Activation expected = Activation::none;
        if (type == ControlType::button || type == ControlType::check_box ||
            type == ControlType::radio_button)
            expected = Activation::click;
        if (type == ControlType::combo_box) expected = Activation::expand;
        EXPECT_EQ(activation_for(type), expected);
    }
}

TEST(UiaRules, SliderStepsTakeTheSmallOrLargeChangeAndStopAtTheBounds) {
    struct Case {
        platform::RangeValue range;  // value, minimum, maximum, small, large
        int direction;
        bool large;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {{50, 0, 100, 1, 10}, 1, false, 51},
        {{50, 0, 100, 1, 10}, 1, true, 60},
        {{50, 0, 100, 1, 10}, -1, false, 49},
        {{50, 0, 100, 1, 10}, -1, true, 40},
        {{90, 0, 100, 1, 10}, 1, true, 100},             // lands exactly on the maximum
        {{10, 0, 100, 1, 10}, -1, true, 0},              // and on the minimum
        {{95, 0, 100, 1, 10}, 1, true, 100},             // would pass the maximum: clamped
        {{3, 0, 100, 1, 10}, -1, true, 0},               // would pass the minimum: clamped
        {{100, 0, 100, 1, 10}, 1, false, std::nullopt},  // at the bound nothing changes
        {{0, 0, 100, 1, 10}, -1, true, std::nullopt},
        {{0.5, -1, 1, 0.25, 0.5}, 1, false, 0.75},
        {{50, 0, 100, 0, 10}, 1, false, std::nullopt},  // no small change: no step
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.value) + (c.direction > 0 ? " up" : " down") +
                     (c.large ? " large" : ""));
        EXPECT_EQ(slider_step_target(c.range, c.direction, c.large), c.expected);
    }
}

TEST(UiaRules, FriendlyAutomationIdDropsEveryEmptyPart) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Panel.<empty>.Button", "Panel.Button"},
        {".<empty>.<empty>", ""},
        {"a.<empty>", "a"},
        {"no parts", "no parts"},
        {".<emp.<empty>ty>", ".<empty>"},  // one pass from the left, as a text replacement does
    };
    for (const auto& [id, expected] : cases) EXPECT_EQ(get_friendly_automation_id(id), expected) << id;
    EXPECT_EQ(get_friendly_automation_id(), "");
}

}  // namespace
}  // namespace velmora
