#include "menu/hotkey_table.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class HotkeyTableTest : public ::testing::Test {
protected:
    std::string called;
    HotkeyCallback say(std::string name) {
        return [this, name] { called = name; };
    }
    // Each entry as "string=name of its callback".
    std::vector<std::string> entries(const HotkeyEntries& snapshot) {
        std::vector<std::string> out;
        for (const auto& [key_string, callback] : snapshot) {
            called.clear();
            callback();
            out.push_back(key_string + "=" + called);
        }
        return out;
    }
    HotkeyTable table;
};

TEST_F(HotkeyTableTest, KeepsFirstEntryOrderAndReplacesCallbacksInPlace) {
    table.bind("<39>", say("next"));
    table.bind("<13>", say("activate"));
    table.bind("<37>", say("prev"));
    table.bind("<13>", say("activate again"));
    EXPECT_EQ(entries(table.snapshot()),
              (std::vector<std::string>{"<39>=next", "<13>=activate again", "<37>=prev"}));
}

TEST_F(HotkeyTableTest, StringsAreComparedExactly) {
    table.bind("<CTRL>+a", say("upper"));
    table.bind("<ctrl>+a", say("lower"));
    table.bind("<ctrl>+a ", say("blank"));
    EXPECT_EQ(entries(table.snapshot()),
              (std::vector<std::string>{"<CTRL>+a=upper", "<ctrl>+a=lower", "<ctrl>+a =blank"}));
    EXPECT_FALSE(table.contains("<Ctrl>+a"));
    EXPECT_EQ(table.find("<Ctrl>+a"), nullptr);
}

TEST_F(HotkeyTableTest, ResetReplacesTheWholeContent) {
    table.bind("<39>", say("next"));
    table.bind("<CTRL>+<ALT>+q", say("old quit"));
    table.reset_to({{"<CTRL>+<ALT>+q", say("quit")}, {"a", say("a")}, {"<CTRL>+<ALT>+q", say("quit again")}});
    EXPECT_EQ(entries(table.snapshot()), (std::vector<std::string>{"<CTRL>+<ALT>+q=quit again", "a=a"}));
    table.clear();
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(HotkeyTableTest, SnapshotIsNotChangedByLaterWrites) {
    table.bind("a", say("a"));
    const HotkeyEntries snapshot = table.snapshot();
    table.bind("a", say("a2"));
    table.bind("b", say("b"));
    EXPECT_EQ(entries(snapshot), (std::vector<std::string>{"a=a"}));
    EXPECT_EQ(entries(table.snapshot()), (std::vector<std::string>{"a=a2", "b=b"}));
}

}  // namespace
}  // namespace velmora
