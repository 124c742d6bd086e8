#include "core/utf8.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace {

using velmora::is_valid_utf8;
using velmora::utf8_lower;

TEST(Utf8Validity, AcceptsWellFormedAndRefusesIllFormedSequences) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"error.wav", true},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", true},  // é € 🎵
        {"\xf4\x8f\xbf\xbf", true},                      // U+10FFFF
        {std::string("a\0b", 3), true},
        {"\x80", false},  // continuation without a lead
        {"\xc3", false},  // cut off
        {"\xe2\x82", false},
        {"\xc0\xaf", false},  // overlong '/'
        {"\xe0\x80\xaf", false},
        {"\xf0\x80\x80\xaf", false},
        {"\xed\xa0\x80", false},      // surrogate U+D800
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xff", false},
        {"\xc3\x28", false},  // lead followed by a non-continuation
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(is_valid_utf8(text), valid) << testing::PrintToString(text);
}

TEST(Utf8Lower, LowersByTheUnicodeRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"ERROR.WAV", "error.wav"},
        {"Menu_Click-2.Wav", "menu_click-2.wav"},
        {"ÀÉÎÕÜÝÞ", "àéîõüýþ"},
        {"×÷ßµÿ", "×÷ßµÿ"},  // no upper case form to lower
        {"ŸĲŁŊŽ", "ÿĳłŋž"},
        {"ıĸſ", "ıĸſ"},
        {"İ", "i\xcc\x87"},  // dotted capital I lowers to two code points
        {"ƁƎǄǅǱȺɆ", "ɓǝǆǆǳⱥɇ"},
        {"ẞỲ", "ßỳ"},
        {"ΆΣΩ", "άσω"},
        {"ЁЖЯ", "ёжя"},
        {"ԱՖ", "աֆ"},
        {"ＡＺ", "ａｚ"},
        {"日本.wav", "日本.wav"},
    };
    for (const auto& [text, lower] : cases) EXPECT_EQ(utf8_lower(text), lower) << text;
}

TEST(Utf8Lower, RefusesTextThatIsNotUtf8) { EXPECT_THROW(utf8_lower("A\xff"), velmora::Error); }

}  // namespace
