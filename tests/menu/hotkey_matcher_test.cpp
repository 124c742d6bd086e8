#include "menu/hotkey_matcher.h"

#include <gtest/gtest.h>

#include "menu/altgr_filter.h"
#include "platform/sim/sim_desktop.h"

namespace velmora {
namespace {

constexpr int lctrl = 0xA2, rctrl = 0xA3, lalt = 0xA4, ralt = 0xA5, lshift = 0xA0, caps_lock = 0x14,
              enter = 13, right = 39;

struct Key {
    int vk;
    bool down;
};
Key down(int vk) { return {vk, true}; }
Key up(int vk) { return {vk, false}; }

// (number of the event in the sequence, index of the entry it fired)
using Fired = std::vector<std::pair<std::size_t, std::size_t>>;

struct MatchCase {
    std::string name;
    std::vector<std::string> entries;
    std::vector<Key> events;
    Fired fired;
};

Fired run(const std::vector<std::string>& entries, const std::vector<Key>& events,
          const KeyNormalizer& normalize) {
    std::vector<HotkeyMatcher::Entry> parsed;
    for (std::size_t i = 0; i < entries.size(); ++i)
        parsed.push_back({parse_key_string(entries[i], normalize), i});
    HotkeyMatcher matcher(std::move(parsed));
    Fired fired;
    for (std::size_t n = 0; n < events.size(); ++n)
        for (const std::size_t index : matcher.on_key(normalize(events[n].vk), events[n].down))
            fired.emplace_back(n, index);
    return fired;
}

TEST(HotkeyMatcher, KeySequencesFireTheirEntries) {
    const std::vector<std::string> quit = {"<CTRL>+<ALT>+q"};
    const std::vector<MatchCase> cases = {
        {"all keys in order", quit, {down(lctrl), down(lalt), down('Q')}, {{2, 0}}},
        {"any order", quit, {down('Q'), down(ralt), down(rctrl)}, {{2, 0}}},
        {"modifier last", quit, {down(lctrl), down('Q'), down(lalt)}, {{2, 0}}},
        {"missing key", quit, {down(lctrl), down('Q')}, {}},
        {"released before complete", quit, {down(lctrl), down(lalt), up(lctrl), down('Q')}, {}},
        {"auto-repeat fires once",
         quit,
         {down(lctrl), down(lalt), down('Q'), down('Q'), down('Q'), down(lalt)},
         {{2, 0}}},
        {"re-press fires again",
         quit,
         {down(lctrl), down(lalt), down('Q'), up('Q'), down('Q')},
         {{2, 0}, {4, 0}}},
        {"re-pressed modifier fires again",
         quit,
         {down(lctrl), down(lalt), down('Q'), up(lalt), down(ralt)},
         {{2, 0}, {4, 0}}},
        {"release of a key never pressed", {"<ctrl>+a"}, {up(lctrl), down('A')}, {}},
        {"single key each press", {"a"}, {down('A'), up('A'), down('A'), down('A')}, {{0, 0}, {2, 0}}},
        {"other key does not fire", {"a"}, {down('B')}, {}},
        {"extra held key does not block", {"<39>"}, {down(lctrl), down(right)}, {{1, 0}}},
        {"extra held keys after entry keys",
         {"<ctrl>+a"},
         {down(lctrl), down('X'), down(lshift), down('A')},
         {{3, 0}}},
        {"left ctrl", {"<CTRL>+l"}, {down(lctrl), down('L')}, {{1, 0}}},
        {"right ctrl", {"<CTRL>+l"}, {down(rctrl), down('L')}, {{1, 0}}},
        {"caps lock held", {"<CTRL>+l"}, {down(caps_lock), down(lctrl), down('L')}, {{2, 0}}},
        {"shift held", {"<CTRL>+l"}, {down(lshift), down(lctrl), down('L')}, {{2, 0}}},
        {"shift and the key that types 1", {"<SHIFT>+1"}, {down(lshift), down('1')}, {{1, 0}}},
        {"enter by code", {"<13>"}, {down(enter)}, {{0, 0}}},
        {"two spellings both fire in table order",
         {"<CTRL>+a", "<ctrl>+a"},
         {down(lctrl), down('A')},
         {{1, 0}, {1, 1}}},
        {"one press completes two entries in table order",
         {"a", "<ctrl>+a", "b"},
         {down(lctrl), down('A')},
         {{1, 0}, {1, 1}}},
        {"entries keep their own held keys",
         {"<ctrl>+a", "<ctrl>+b"},
         {down(lctrl), down('A'), up('A'), down('B')},
         {{1, 0}, {3, 1}}},
        {"longer entry fires when its last key follows",
         {"<ctrl>+a", "<ctrl>+<alt>+a"},
         {down(lctrl), down('A'), down(lalt)},
         {{1, 0}, {2, 1}}},
        {"release clears the key from every entry",
         {"<ctrl>+a", "<ctrl>+b"},
         {down(lctrl), down('A'), down('B'), up(lctrl), down(rctrl)},
         {{1, 0}, {2, 1}, {4, 0}, {4, 1}}},
    };
    platform::sim::SimDesktop desktop;
    const KeyNormalizer us = keyboard_normalizer(desktop);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.entries, c.events, us), c.fired);
    }
}

// Key events with the system's time stamps, as the listener receives them; `wait` stands for the
// listener giving up waiting for an event after a held-back left Ctrl.
struct TimedKey {
    int vk;
    bool down;
    std::uint32_t time;
};
TimedKey down_at(int vk, std::uint32_t time) { return {vk, true, time}; }
TimedKey up_at(int vk, std::uint32_t time) { return {vk, false, time}; }
constexpr TimedKey wait{0, false, 0};

// The number of each event (the wait counts as one) that fired, with the entry it fired.
Fired run_timed(const std::vector<std::string>& entries, const std::vector<TimedKey>& events) {
    platform::sim::SimDesktop desktop;
    const KeyNormalizer us = keyboard_normalizer(desktop);
    std::vector<HotkeyMatcher::Entry> parsed;
    for (std::size_t i = 0; i < entries.size(); ++i) parsed.push_back({parse_key_string(entries[i], us), i});
    HotkeyMatcher matcher(std::move(parsed));
    AltGrFilter altgr;
    Fired fired;
    for (std::size_t n = 0; n < events.size(); ++n) {
        const TimedKey& e = events[n];
        const bool is_wait = e.vk == 0;
        const auto passed = is_wait ? altgr.release_held() : altgr.feed({e.vk, e.down, false, e.time});
        for (const auto& event : passed)
            for (const std::size_t index : matcher.on_key(us(event.vk), event.down))
                fired.emplace_back(n, index);
    }
    return fired;
}

TEST(HotkeyMatcher, AltGrCountsAsAltAloneWhileCtrlAndAltAsTwoKeysCountAsBoth) {
    struct Case {
        std::string name;
        std::vector<std::string> entries;
        std::vector<TimedKey> events;
        Fired fired;
    };
    const std::vector<std::string> quit = {"<CTRL>+<ALT>+q"};
    // What Windows sends for AltGr: a left Ctrl with the time stamp of the right Alt that follows,
    // on release too.
    const std::vector<Case> cases = {
        {"AltGr+Q, typing @ on a German keyboard",
         quit,
         {down_at(lctrl, 100), down_at(ralt, 100), down_at('Q', 180), up_at('Q', 240), up_at(lctrl, 300),
          up_at(ralt, 300)},
         {}},
        {"AltGr+V", {"<CTRL>+<ALT>+v"}, {down_at(lctrl, 100), down_at(ralt, 100), down_at('V', 150)}, {}},
        {"AltGr held with auto-repeat, then Q",
         quit,
         {down_at(lctrl, 100), down_at(ralt, 100), down_at(lctrl, 600), down_at(ralt, 600),
          down_at('Q', 650)},
         {}},
        {"D still held while AltGr goes down does not make Ctrl+D",
         {"<ctrl>+d"},
         {down_at('D', 100), down_at(lctrl, 130), down_at(ralt, 130)},
         {}},
        {"left Ctrl and right Alt pressed as two keys",
         quit,
         {down_at(lctrl, 100), down_at(ralt, 160), down_at('Q', 220)},
         {{2, 0}}},
        {"right Alt first, then left Ctrl",
         quit,
         {down_at(ralt, 100), down_at(lctrl, 100), down_at('Q', 150)},
         {{2, 0}}},
        {"left Ctrl and left Alt with one time stamp",
         quit,
         {down_at(lctrl, 100), down_at(lalt, 100), down_at('Q', 100)},
         {{2, 0}}},
        {"AltGr+Q, then Ctrl+Alt+Q as keys",
         quit,
         {down_at(lctrl, 100), down_at(ralt, 100), down_at('Q', 150), up_at('Q', 200), up_at(lctrl, 250),
          up_at(ralt, 250), down_at(lctrl, 400), down_at(lalt, 420), down_at('Q', 440)},
         {{8, 0}}},
        // A held-back Ctrl is handed on with the next event, or after the listener's wait.
        {"Ctrl as the last key fires with the next event",
         {"<ctrl>+a"},
         {down_at('A', 100), down_at(lctrl, 150), up_at('A', 210)},
         {{2, 0}}},
        {"Ctrl as the last key fires after the wait",
         {"<ctrl>+a"},
         {down_at('A', 100), down_at(lctrl, 150), wait},
         {{2, 0}}},
        {"Ctrl alone fires after the wait", {"<ctrl>"}, {down_at(lctrl, 150), wait}, {{1, 0}}},
        // The right Alt came only after the wait: the Ctrl handed on is taken back.
        {"AltGr's right Alt later than the wait",
         quit,
         {down_at(lctrl, 100), wait, down_at(ralt, 100), down_at('Q', 160)},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_timed(c.entries, c.events), c.fired);
    }
}

TEST(HotkeyMatcher, EnterMatchesItsCodeWhenTheLayoutReportsCarriageReturn) {
    const KeyNormalizer layout = [](int vk) {
        return normalize_key(vk, [](int code) -> std::optional<char32_t> {
            if (code == enter) return U'\r';
            return std::nullopt;
        });
    };
    EXPECT_EQ(run({"<13>"}, {down(enter)}, layout), (Fired{{0, 0}}));
}

TEST(HotkeyMatcher, HandsBackTheIndicesItWasGiven) {
    platform::sim::SimDesktop desktop;
    const KeyNormalizer us = keyboard_normalizer(desktop);
    HotkeyMatcher matcher({{parse_key_string("a", us), 7}, {parse_key_string("<ctrl>+a", us), 3}});
    matcher.on_key(us(lctrl), true);
    EXPECT_EQ(matcher.on_key(us('A'), true), (std::vector<std::size_t>{7, 3}));
}

}  // namespace
}  // namespace velmora
