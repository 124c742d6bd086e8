#include "core/base64.h"

#include <gtest/gtest.h>

namespace {

using velmora::base64url_decode;
using velmora::base64url_encode;

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64Url, EncodesTheStandardVectorsWithTheUrlSafeAlphabet) {
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {bytes(""), ""},
        {bytes("f"), "Zg=="},
        {bytes("fo"), "Zm8="},
        {bytes("foo"), "Zm9v"},
        {bytes("foobar"), "Zm9vYmFy"},
        {{0xfb, 0xff}, "-_8="},
        {{0xff, 0xef, 0xbe}, "_---"},
    };
    for (const auto& [plain, text] : cases) {
        EXPECT_EQ(base64url_encode(plain), text);
        EXPECT_EQ(base64url_decode(text), plain) << text;
    }
}

TEST(Base64Url, RoundTripsEveryByteAtEveryRemainder) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 259; ++i) {
        EXPECT_EQ(base64url_decode(base64url_encode(data)), data) << "length " << data.size();
        data.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    }
}

TEST(Base64Url, RefusesEverythingButTheOneCanonicalSpelling) {
    const char* refused[] = {
        "Zg",        // padding left out
        "Zg=",       // length not a multiple of 4
        "Z===",      // too much padding
        "====",      // nothing but padding
        "Zh==",      // non-zero bits under the padding
        "Zm9=",      // the same with one padding character
        "Zg==Zg==",  // padding in the middle
        "Zm+v",      // standard alphabet
        "Zm/v",
        " Zg=",  // white space
        "Zg==\n",   "Zm9v%%%%",
    };
    for (const char* text : refused) EXPECT_FALSE(base64url_decode(text).has_value()) << '"' << text << '"';
}

}  // namespace
