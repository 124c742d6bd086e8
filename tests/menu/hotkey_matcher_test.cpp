#include "menu/hotkey_matcher.h"

#include <gtest/gtest.h>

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
