#include "menu/menu.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class MenuTest : public ::testing::Test {
protected:
    // A menu with the items of the given labels, appended in order, without callbacks.
    Menu& with(std::initializer_list<std::string> labels) {
        for (const auto& label : labels) menu.add_item(Button(), label);
        return menu;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& item : menu.items) out.push_back(item.label);
        return out;
    }
    static std::string label(const MenuItem* item) { return item ? item->label : "(absent)"; }

    HotkeyTable table;
    Menu menu{table};
};

TEST_F(MenuTest, NextAndPrevWrapAround) {
    with({"A", "B", "C"});
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) seen.push_back(label(menu.next_item()));
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "A"}));
    EXPECT_EQ(menu.cursor_pos, 0);

    HotkeyTable other_table;
    Menu fresh(other_table);
    for (const auto* l : {"A", "B", "C"}) fresh.add_item(Button(), l);
    EXPECT_EQ(label(fresh.prev_item()), "C");
    EXPECT_EQ(label(fresh.prev_item()), "B");
    EXPECT_EQ(fresh.cursor_pos, 1);
}

TEST_F(MenuTest, ResetCursorStartsAtEitherEnd) {
    with({"A", "B", "C"});
    menu.next_item();
    menu.next_item();
    menu.cursor_pos = -1;
    EXPECT_EQ(label(menu.next_item()), "A");
    menu.cursor_pos = -1;
    EXPECT_EQ(label(menu.prev_item()), "C");
    EXPECT_EQ(menu.cursor_pos, 2);
}

TEST_F(MenuTest, OneItemIsAlwaysCurrent) {
    with({"Only"});
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(label(menu.next_item()), "Only");
        EXPECT_EQ(menu.cursor_pos, 0);
        EXPECT_EQ(label(menu.prev_item()), "Only");
        EXPECT_EQ(menu.cursor_pos, 0);
    }
}

TEST_F(MenuTest, EmptyMenuGivesNothingAndKeepsTheCursor) {
    EXPECT_EQ(menu.next_item(), nullptr);
    EXPECT_EQ(menu.prev_item(), nullptr);
    EXPECT_EQ(menu.cursor_pos, -1);
}

struct HotkeyCase {
    std::string hotkey;
    bool with_callback;
    bool bound;
    std::string spoken;
};

TEST_F(MenuTest, AddItemBindsTheHotKeyAndStoresItsSpokenForm) {
    const std::vector<HotkeyCase> cases = {
        {"", true, false, ""},
        {"<CTRL>+l", false, false, "<CTRL>+l"},
        {"<CTRL>+l", true, true, "<CTRL>+l"},
        {"<ctrl>+f", true, true, "ctrl+f"},
        {"<shift>+l", true, true, "shift+l"},
        {"<SHIFT>+1", true, true, "<SHIFT>+1"},
        {"<CTRL>+<ALT>+v", true, true, "<CTRL>+<ALT>+v"},
        {"<34>", true, true, "page down"},
        {"<33>", true, true, "page up"},
        {"<13>", true, true, "enter"},
        {"<39>+<37>", true, true, "right+left"},
        {"<ctrl>+<shift>+<ctrl>", true, true, "ctrl+shift+ctrl"},
        {"<3>", true, true, "<3>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotkey + (c.with_callback ? " with callback" : " without callback"));
        HotkeyTable hotkeys;
        Menu fresh(hotkeys);
        int calls = 0;
        std::function<void()> callback;
        if (c.with_callback) callback = [&] { ++calls; };
        fresh.add_item(Button(), "Item", c.hotkey, "hint", callback);

        ASSERT_EQ(fresh.items.size(), 1u);
        const MenuItem& item = fresh.items[0];
        EXPECT_EQ(item.type.text, "button");
        EXPECT_EQ(item.label, "Item");
        EXPECT_EQ(item.hotkey, c.spoken);
        EXPECT_EQ(item.hint, "hint");
        EXPECT_EQ(static_cast<bool>(item.callback), c.with_callback);
        EXPECT_EQ(hotkeys.size(), c.bound ? 1u : 0u);
        if (c.bound) {
            ASSERT_TRUE(hotkeys.contains(c.hotkey));  // entered unchanged
            (*hotkeys.find(c.hotkey))();
            EXPECT_EQ(calls, 1);
        }
    }
}

TEST_F(MenuTest, AddingTheSameHotKeyAgainRebindsIt) {
    std::string called;
    menu.add_item(Button(), "Old", "<CTRL>+1", "", [&] { called = "old"; });
    menu.add_item(SpinControl(), "New", "<CTRL>+1", "", [&] { called = "new"; });
    ASSERT_EQ(table.size(), 1u);
    (*table.find("<CTRL>+1"))();
    EXPECT_EQ(called, "new");
    EXPECT_EQ(menu.items[1].type.text, "spin control");
}

TEST_F(MenuTest, AppendsReturnTheirIndex) {
    EXPECT_EQ(menu.add_item(Button(), "A"), 0);
    EXPECT_EQ(menu.add_item(Button(), "B"), 1);
    EXPECT_EQ(menu.add_item(Button(), "C"), 2);
    EXPECT_EQ(menu.add_item(Button(), "X", "", "", {}, 0), 0);
    EXPECT_EQ(labels(), (std::vector<std::string>{"X", "A", "B", "C"}));
}

TEST_F(MenuTest, PositionInsertsLikeListInsertAndIsReturnedUnchanged) {
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {0, {"X", "A", "B", "C"}},   {1, {"A", "X", "B", "C"}},  {3, {"A", "B", "C", "X"}},
        {10, {"A", "B", "C", "X"}},  {-1, {"A", "B", "X", "C"}}, {-3, {"X", "A", "B", "C"}},
        {-10, {"X", "A", "B", "C"}},
    };
    for (const auto& [position, expected] : cases) {
        SCOPED_TRACE(position);
        menu.items.clear();
        with({"A", "B", "C"});
        EXPECT_EQ(menu.add_item(Button(), "X", "", "", {}, position), position);
        EXPECT_EQ(labels(), expected);
    }
}

TEST_F(MenuTest, ClearKeepsCursorAndBindings) {
    menu.add_item(Button(), "A", "<ctrl>+a", "", [] {});
    menu.add_item(Button(), "B");
    menu.next_item();
    menu.clear();
    EXPECT_TRUE(menu.items.empty());
    EXPECT_EQ(menu.cursor_pos, 0);
    EXPECT_TRUE(table.contains("<ctrl>+a"));
    EXPECT_EQ(menu.keys.size(), 7u);
}

TEST_F(MenuTest, ActivateItemCallsTheCurrentItemOnlyWithACursorAndAnArgument) {
    std::vector<std::string> called;
    menu.add_item(Button(), "A", "", "", [&] { called.push_back("A"); });
    menu.add_item(Button(), "B", "", "", [&] { called.push_back("B"); });
    const std::function<void()> argument = [&] { called.push_back("argument"); };

    menu.activate_item(argument);  // cursor -1
    EXPECT_TRUE(called.empty());

    menu.next_item();
    menu.next_item();
    menu.activate_item({});
    EXPECT_TRUE(called.empty());

    menu.activate_item(argument);
    EXPECT_EQ(called, (std::vector<std::string>{"B"}));
}

}  // namespace
}  // namespace velmora
