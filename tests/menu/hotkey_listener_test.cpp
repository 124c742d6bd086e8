#include "menu/hotkey_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "common/exit_request.h"
#include "platform/sim/sim_desktop.h"
#include "tests/menu/listener_test_support.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::Recorder;
using testing::TempLog;

constexpr int lctrl = 0xA2;

class HotkeyListenerTest : public ::testing::Test {
protected:
    std::unique_ptr<HotkeyListener> make(HotkeyEntries entries, KeyNormalizer normalize = {}) {
        if (!normalize) normalize = keyboard_normalizer(desktop);
        return std::make_unique<HotkeyListener>(std::move(entries), desktop, std::move(normalize),
                                                recorder.call("error sound"));
    }
    // Presses the keys in order and releases them in reverse order.
    void press(std::initializer_list<int> keys) {
        for (int vk : keys) desktop.key_down(vk);
        for (auto vk = std::rbegin(keys); vk != std::rend(keys); ++vk) desktop.key_up(*vk);
    }

    platform::sim::SimDesktop desktop;
    Recorder recorder;
};

TEST_F(HotkeyListenerTest, CallsCallbacksInTableOrderOnItsOwnThread) {
    auto listener = make({{"<CTRL>+a", recorder.call("first")},
                          {"<ctrl>+a", recorder.call("second")},
                          {"b", recorder.call("b")}});
    listener->start();
    press({lctrl, 'A'});
    press({'B'});
    ASSERT_TRUE(recorder.wait_for_count(3));
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"first", "second", "b"}));
    const auto threads = recorder.threads();
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
}

TEST_F(HotkeyListenerTest, AltGrIsNotCtrlAltButCtrlAndAltAsTwoKeysAre) {
    constexpr int lalt = 0xA4, ralt = 0xA5;
    auto listener = make({{"<CTRL>+<ALT>+q", recorder.call("quit")}, {"b", recorder.call("b")}});
    listener->start();
    // AltGr+Q as Windows reports it: the left Ctrl carries the right Alt's time stamp.
    desktop.key_down(lctrl, false, 5000);
    desktop.key_down(ralt, false, 5000);
    press({'Q'});
    desktop.key_up(lctrl, false, 6000);
    desktop.key_up(ralt, false, 6000);
    press({'B'});
    ASSERT_TRUE(recorder.wait_for_count(1));
    press({lctrl, ralt, 'Q'});
    press({lctrl, lalt, 'Q'});
    ASSERT_TRUE(recorder.wait_for_count(3));
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"b", "quit", "quit"}));
}

TEST_F(HotkeyListenerTest, NormalizesKeysOnItsOwnThreadNotInTheHook) {
    std::mutex mutex;
    std::vector<std::thread::id> normalizing;
    const KeyNormalizer us = keyboard_normalizer(desktop);
    auto listener = make({{"a", recorder.call("a")}}, [&](int vk) {
        std::lock_guard lock(mutex);
        normalizing.push_back(std::this_thread::get_id());
        return us(vk);
    });
    listener->start();
    press({'A'});
    ASSERT_TRUE(recorder.wait_for_count(1));
    std::lock_guard lock(mutex);
    ASSERT_FALSE(normalizing.empty());
    for (const auto& id : normalizing) EXPECT_EQ(id, recorder.threads()[0]);
}

TEST_F(HotkeyListenerTest, FailingCallbackIsLoggedReportedAndTheListenerKeepsServing) {
    TempLog log;
    auto listener = make({{"<ctrl>+a", [] { throw Error("boom"); }},
                          {"<CTRL>+a", recorder.call("skipped")},
                          {"b", recorder.call("b")}});
    listener->start();
    desktop.key_down(lctrl);
    press({'A'});
    press({'A'});
    desktop.key_up(lctrl);
    press({'B'});
    ASSERT_TRUE(recorder.wait_for_count(3));
    // The rest of a failed key press is skipped; the next events are served.
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"error sound", "error sound", "b"}));
    EXPECT_FALSE(listener->has_ended());

    const std::string text = log.text();
    std::size_t records = 0;
    for (auto at = text.find("ERROR: Unhandled exception in listener callback. "); at != std::string::npos;
         at = text.find("ERROR: Unhandled exception in listener callback. ", at + 1))
        ++records;
    EXPECT_EQ(records, 2u) << text;
    EXPECT_NE(text.find("velmora::Error: boom"), std::string::npos) << text;
}

TEST_F(HotkeyListenerTest, ExitRequestEndsTheListenerSilently) {
    TempLog log;
    auto listener = make(
        {{"q", [] { request_exit(0); }}, {"<ctrl>+q", recorder.call("skipped")}, {"b", recorder.call("b")}});
    listener->start();
    press({lctrl, 'Q'});
    ASSERT_TRUE(eventually([&] { return listener->has_ended(); }));
    press({'B'});
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(log.text(), "");
}

TEST_F(HotkeyListenerTest, StopReturnsAtOnceAndNothingFiresAfterIt) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    auto listener = make({{"a",
                           [&] {
                               recorder.add("a");
                               released.wait();
                               finished = true;
                           }},
                          {"A", recorder.call("same press")},
                          {"b", recorder.call("b")}});
    listener->start();
    desktop.key_down('A');  // returns while the callback runs: the hook only queues
    ASSERT_TRUE(recorder.wait_for_count(1));
    desktop.key_down('B');  // waits behind the running callback

    auto stopping = std::async(std::launch::async, [&] { listener->stop(); });
    const bool returned = stopping.wait_for(2s) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(returned) << "stop waited for the running callback";

    desktop.key_up('B');
    press({'B'});
    ASSERT_TRUE(eventually([&] { return listener->has_ended(); }));
    EXPECT_TRUE(finished);
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"a"}));
}

TEST_F(HotkeyListenerTest, RunningCallbackOutlivesTheListenerObject) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    auto listener = make({{"a", [&] {
                               recorder.add("a");
                               released.wait();
                               finished = true;
                           }}});
    listener->start();
    desktop.key_down('A');
    ASSERT_TRUE(recorder.wait_for_count(1));
    listener.reset();
    release.set_value();
    EXPECT_TRUE(eventually([&] { return finished.load(); }));
}

TEST_F(HotkeyListenerTest, InvalidStringFailsConstruction) {
    EXPECT_THROW(make({{"a", recorder.call("a")}, {"<ctrl>+<nokey>", recorder.call("x")}}), InvalidKeyString);
}

TEST_F(HotkeyListenerTest, StartsOnlyOnce) {
    auto listener = make({{"a", recorder.call("a")}});
    listener->start();
    EXPECT_THROW(listener->start(), Error);
    listener->stop();
    EXPECT_THROW(listener->start(), Error);

    auto never_started = make({{"a", recorder.call("a")}});
    never_started->stop();
    EXPECT_TRUE(never_started->has_ended());
    EXPECT_THROW(never_started->start(), Error);
}

}  // namespace
}  // namespace velmora
