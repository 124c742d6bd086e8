#include "menu/hotkey_string.h"

#include "core/utf8.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/sim/sim_desktop.h"

namespace velmora {
namespace {

constexpr auto ctrl = Modifier::ctrl;
constexpr auto alt = Modifier::alt;
constexpr auto shift = Modifier::shift;

class KeyStringTest : public ::testing::Test {
protected:
    platform::sim::SimDesktop desktop;  // a US layout
    KeyNormalizer us = keyboard_normalizer(desktop);
};

struct ValidCase {
    std::string text;
    KeyCombination keys;
};

TEST_F(KeyStringTest, ValidStringsGiveTheirNormalizedKeysInOrder) {
    const std::vector<ValidCase> cases = {
        {"<CTRL>+<ALT>+q", {ctrl, alt, U'q'}},
        {"<ctrl>+a", {ctrl, U'a'}},
        {"<Ctrl>+<Shift>+<Alt>+x", {ctrl, shift, alt, U'x'}},
        {"A", {U'a'}},  // a letter names the same key in both cases
        {"<SHIFT>+1", {shift, U'1'}},
        {"<13>", {VirtualKey{13}}},
        {"<013>", {VirtualKey{13}}},
        {"<1>", {VirtualKey{1}}},
        {"<254>", {VirtualKey{254}}},
        {"<65>", {U'a'}},   // a code of a key that types a character is that character
        {"<162>", {ctrl}},  // left Ctrl
        {"<165>", {alt}},   // right Alt
        {"<160>+<39>", {shift, VirtualKey{39}}},
        {"<space>", {U' '}},
        {" ", {U' '}},
        {"<enter>", {VirtualKey{13}}},
        {"<ESC>", {VirtualKey{27}}},
        {"<tab>", {VirtualKey{9}}},
        {"<backspace>+<delete>+<insert>", {VirtualKey{8}, VirtualKey{46}, VirtualKey{45}}},
        {"<home>+<end>", {VirtualKey{36}, VirtualKey{35}}},
        {"<Page_Up>+<page_down>", {VirtualKey{33}, VirtualKey{34}}},
        {"<up>+<down>+<left>+<right>", {VirtualKey{38}, VirtualKey{40}, VirtualKey{37}, VirtualKey{39}}},
        {"<f1>+<F12>", {VirtualKey{112}, VirtualKey{123}}},
        {"<", {U'<'}},
        {">", {U'>'}},
        {"<+>", {U'<', U'>'}},
        {";", {U';'}},
        {"\xC3\x84", {U'\u00E4'}},      // Ä
        {"\xD0\x96", {U'\u0436'}},      // Ж
        {"\xE2\x82\xAC", {U'\u20AC'}},  // €
        {"\xF0\x9F\x98\x80", {U'\U0001F600'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_key_string(c.text, us), c.keys);
    }
}

TEST_F(KeyStringTest, InvalidStringsAreRejected) {
    const std::vector<std::string> cases = {
        "",
        "+",
        "a++b",
        "+a",
        "a+",
        "ab",
        "ctrl",
        "<>",
        "<ctr>",
        "<ctrl",
        "ctrl>",
        "<ctrl_l>",
        "<f13>",
        "<0>",
        "<255>",
        "<99999999999999999999>",
        "<-5>",
        "< 5>",
        "<5 >",
        "<0x41>",
        "<ctrl>+<CTRL>",
        "a+A",
        "<65>+a",
        "<162>+<ctrl>",  // left Ctrl and Ctrl are one key
        "<space>+ ",
        "\t",
        "\xFF",
        "\xC3",              // truncated
        "\xC0\xAF",          // overlong '/'
        "\xED\xA0\x80",      // surrogate
        "\xC3\x84\xC3\x84",  // two characters
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse_key_string(text, us), InvalidKeyString);
    }
}

TEST_F(KeyStringTest, ErrorNamesTheStringAndIsAVelmoraError) {
    try {
        parse_key_string("<ctrl>+<bogus>", us);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"<ctrl>+<bogus>\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("<bogus>"), std::string::npos) << e.what();
        ASSERT_NE(dynamic_cast<const InvalidKeyString*>(&e), nullptr);
        EXPECT_EQ(dynamic_cast<const InvalidKeyString&>(e).key_string(), "<ctrl>+<bogus>");
    }
}

TEST(KeyStringLayout, ParsingUsesTheGivenLayout) {
    // A German layout: Z and Y trade places and 0xBA types 'ü'.
    const std::map<int, char32_t> german = {{0x5A, U'y'}, {0x59, U'z'}, {0xBA, U'\u00FC'}};
    const KeyNormalizer normalize = [&](int vk) {
        return normalize_key(vk, [&](int code) -> std::optional<char32_t> {
            const auto found = german.find(code);
            return found == german.end() ? std::nullopt : std::optional(found->second);
        });
    };
    EXPECT_EQ(parse_key_string("<90>+<186>", normalize), (KeyCombination{U'y', U'\u00FC'}));
    EXPECT_THROW(parse_key_string("<90>+Y", normalize), InvalidKeyString);
}

TEST(KeyNormalization, ModifiersMergeAndKeysBecomeTheirCharacterOrCode) {
    platform::sim::SimDesktop desktop;
    const std::vector<std::pair<int, NormalizedKey>> cases = {
        {0xA2, ctrl},         {0xA3, ctrl},  {0x11, ctrl},  {0xA4, alt},          {0xA5, alt},
        {0x12, alt},          {0xA0, shift}, {0xA1, shift}, {0x10, shift},        {'L', U'l'},
        {'1', U'1'},          {0xBA, U';'},  {0x20, U' '},  {13, VirtualKey{13}}, {0x14, VirtualKey{0x14}},
        {39, VirtualKey{39}},
    };
    const KeyNormalizer normalize = keyboard_normalizer(desktop);
    for (const auto& [vk, expected] : cases) {
        SCOPED_TRACE(vk);
        EXPECT_EQ(normalize(vk), expected);
    }
}

TEST(KeyNormalization, ControlCharactersCountAsNoCharacterAndCapitalsAreLowered) {
    // Some layouts report Enter as '\r', Tab as '\t', Delete as DEL and a key as a capital.
    const std::map<int, char32_t> layout = {{13, U'\r'}, {9, U'\t'}, {46, U'\x7F'}, {0xDE, U'\u00C4'}};
    const KeyCharacter key_character = [&](int vk) -> std::optional<char32_t> {
        const auto found = layout.find(vk);
        return found == layout.end() ? std::nullopt : std::optional(found->second);
    };
    EXPECT_EQ(normalize_key(13, key_character), NormalizedKey(VirtualKey{13}));
    EXPECT_EQ(normalize_key(9, key_character), NormalizedKey(VirtualKey{9}));
    EXPECT_EQ(normalize_key(46, key_character), NormalizedKey(VirtualKey{46}));
    EXPECT_EQ(normalize_key(0xDE, key_character), NormalizedKey(U'\u00E4'));
}

TEST(KeyNormalization, SimpleLowerCase) {
    const std::vector<std::pair<char32_t, char32_t>> cases = {
        {U'A', U'a'},           {U'Z', U'z'},           {U'z', U'z'},           {U'1', U'1'},
        {U'@', U'@'},           {U'[', U'['},           {U'\u00C0', U'\u00E0'}, {U'\u00D7', U'\u00D7'},
        {U'\u00DF', U'\u00DF'}, {U'\u0130', U'i'},      {U'\u0141', U'\u0142'}, {U'\u0152', U'\u0153'},
        {U'\u0178', U'\u00FF'}, {U'\u017D', U'\u017E'}, {U'\u0386', U'\u03AC'}, {U'\u0391', U'\u03B1'},
        {U'\u03A3', U'\u03C3'}, {U'\u03A2', U'\u03A2'}, {U'\u0401', U'\u0451'}, {U'\u0416', U'\u0436'},
        {U'\u4E2D', U'\u4E2D'},
    };
    for (const auto& [upper, lower] : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(upper));
        EXPECT_EQ(simple_lower(upper), lower);
    }
}

}  // namespace
}  // namespace velmora
