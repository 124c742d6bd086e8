#include "menu/virtual_menu_component.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "tests/menu/listener_test_support.h"

namespace velmora {
namespace {

using testing::eventually;
using testing::Recorder;

constexpr int lctrl = 0xA2, enter = 13;

class VirtualMenuComponentTest : public ::testing::Test {
protected:
    void press(std::initializer_list<int> keys) {
        for (int vk : keys) desktop.key_down(vk);
        for (auto vk = std::rbegin(keys); vk != std::rend(keys); ++vk) desktop.key_up(*vk);
    }

    platform::sim::SimDesktop desktop;
    Recorder recorder;
    VirtualMenuComponent component{desktop, recorder.call("error sound")};
};

TEST_F(VirtualMenuComponentTest, FirstStartRunsAListenerOverTheTable) {
    EXPECT_EQ(component.key_listener_thread, nullptr);
    component.hotkeys.bind("<CTRL>+<ALT>+q", recorder.call("quit"));
    component.start_key_listener_thread();
    ASSERT_NE(component.key_listener_thread, nullptr);
    press({lctrl, 0xA4, 'Q'});
    ASSERT_TRUE(recorder.wait_for_count(1));
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"quit"}));
}

TEST_F(VirtualMenuComponentTest, EntriesAddedAfterStartWaitForTheRestart) {
    component.hotkeys.bind("a", recorder.call("a"));
    component.start_key_listener_thread();
    component.hotkeys.bind("b", recorder.call("b"));
    press({'B'});
    press({'A'});  // served after B, so B has been seen by now
    ASSERT_TRUE(recorder.wait_for_count(1));
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"a"}));

    const HotkeyListener* old = component.key_listener_thread.get();
    component.start_key_listener_thread();
    EXPECT_NE(component.key_listener_thread.get(), old);
    press({'B'});
    press({'A'});  // the old listener is stopped: "a" fires once
    ASSERT_TRUE(recorder.wait_for_count(3));
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"a", "b", "a"}));
}

TEST_F(VirtualMenuComponentTest, RebindingEnterKeepsOneEntryWithTheLaterCallback) {
    component.hotkeys.bind("<13>", recorder.call("old"));
    component.hotkeys.bind("<13>", recorder.call("new"));
    component.hotkeys.bind("a", recorder.call("a"));
    component.start_key_listener_thread();
    press({enter});
    press({'A'});
    ASSERT_TRUE(recorder.wait_for_count(2));
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"new", "a"}));
}

TEST_F(VirtualMenuComponentTest, InvalidStringLeavesTheStoppedListenerRecorded) {
    component.hotkeys.bind("a", recorder.call("a"));
    component.start_key_listener_thread();
    HotkeyListener* old = component.key_listener_thread.get();
    component.hotkeys.bind("<CTRL>+<nokey>", recorder.call("x"));
    EXPECT_THROW(component.start_key_listener_thread(), InvalidKeyString);
    EXPECT_EQ(component.key_listener_thread.get(), old);
    EXPECT_TRUE(eventually([&] { return old->has_ended(); }));
}

TEST_F(VirtualMenuComponentTest, StopKeepsTheRecordAndEndsTheListener) {
    component.stop_key_listener_thread();  // none recorded: nothing to do
    component.hotkeys.bind("a", recorder.call("a"));
    component.start_key_listener_thread();
    HotkeyListener* listener = component.key_listener_thread.get();
    component.stop_key_listener_thread();
    EXPECT_EQ(component.key_listener_thread.get(), listener);
    EXPECT_TRUE(eventually([&] { return listener->has_ended(); }));
}

TEST_F(VirtualMenuComponentTest, FailedCallbackReachesTheErrorReport) {
    testing::TempLog log;
    component.hotkeys.bind("a", [] { throw Error("capture failed"); });
    component.hotkeys.bind("b", recorder.call("b"));
    component.start_key_listener_thread();
    press({'A'});
    press({'B'});
    ASSERT_TRUE(recorder.wait_for_count(2));
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"error sound", "b"}));
}

}  // namespace
}  // namespace velmora
