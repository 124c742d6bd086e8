#include "core/fernet.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "core/base64.h"

namespace {

using velmora::Fernet;
using velmora::InvalidToken;

nlohmann::json vectors(const std::string& name) {
    std::ifstream in(std::string(VELMORA_TESTDATA_DIR) + "/fernet/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing test vectors " + name);
    return nlohmann::json::parse(in);
}

// Seconds since 1970 of an RFC 3339 time such as "1985-10-26T01:20:00-07:00" (or "...Z").
std::int64_t parse_rfc3339(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zone[8] = {};
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%7s", &year, &month, &day, &hour, &minute, &second,
                    zone) != 7)
        throw std::runtime_error("not an RFC 3339 time: " + text);
    const auto days = std::chrono::sys_days(std::chrono::year(year) / month / day).time_since_epoch().count();
    std::int64_t seconds = days * 86400LL + hour * 3600 + minute * 60 + second;
    if (zone[0] != 'Z') {
        int zone_hours = 0, zone_minutes = 0;
        if (std::sscanf(zone + 1, "%2d:%2d", &zone_hours, &zone_minutes) != 2 ||
            (zone[0] != '+' && zone[0] != '-'))
            throw std::runtime_error("bad offset in " + text);
        const int offset = zone_hours * 3600 + zone_minutes * 60;
        seconds -= zone[0] == '+' ? offset : -offset;
    }
    return seconds;
}

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(Rfc3339ForVectors, ReadsTheOffset) {
    EXPECT_EQ(parse_rfc3339("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(parse_rfc3339("1985-10-26T01:20:00-07:00"), 499162800);
    EXPECT_EQ(parse_rfc3339("1985-10-26T10:20:00+02:00"), 499162800);
}

TEST(FernetVectors, MakesThePublishedTokens) {
    for (const auto& v : vectors("generate.json")) {
        const std::vector<std::uint8_t> iv = v["iv"];
        ASSERT_EQ(iv.size(), 16u);
        const Fernet fernet(v["secret"].get<std::string>());
        EXPECT_EQ(fernet.encrypt_at(bytes(v["src"].get<std::string>()), parse_rfc3339(v["now"]),
                                    std::span<const std::uint8_t, 16>(iv.data(), 16)),
                  v["token"].get<std::string>());
    }
}

TEST(FernetVectors, ReadsThePublishedTokensWithAndWithoutTimeToLive) {
    for (const auto& v : vectors("verify.json")) {
        const Fernet fernet(v["secret"].get<std::string>());
        const std::string token = v["token"];
        const auto src = bytes(v["src"].get<std::string>());
        EXPECT_EQ(fernet.decrypt(token, v["ttl_sec"], parse_rfc3339(v["now"])), src);
        EXPECT_EQ(fernet.decrypt(token), src);
    }
}

// Every published invalid token fails the time-to-live check; without a time-to-live, only the
// two that fail for their age alone are accepted.
TEST(FernetVectors, RefusesThePublishedInvalidTokens) {
    const std::set<std::string> refused_for_age_only = {"far-future TS (unacceptable clock skew)",
                                                        "expired TTL"};
    const auto cases = vectors("invalid.json");
    ASSERT_GE(cases.size(), 8u);
    for (const auto& v : cases) {
        const std::string desc = v["desc"];
        const Fernet fernet(v["secret"].get<std::string>());
        const std::string token = v["token"];
        EXPECT_THROW(fernet.decrypt(token, v["ttl_sec"], parse_rfc3339(v["now"])), InvalidToken) << desc;
        if (refused_for_age_only.count(desc))
            EXPECT_NO_THROW(fernet.decrypt(token)) << desc;
        else
            EXPECT_THROW(fernet.decrypt(token), InvalidToken) << desc;
    }
}

TEST(Fernet, RoundTripsDataOfEveryBlockRemainderWithAFreshTokenEachTime) {
    const Fernet fernet(Fernet::generate_key());
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
        std::vector<std::uint8_t> data(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
        const std::string first = fernet.encrypt(data);
        const std::string second = fernet.encrypt(data);
        EXPECT_NE(first, second) << "the IV must be new for every token";
        EXPECT_EQ(fernet.decrypt(first), data);
        EXPECT_EQ(fernet.decrypt(second), data);
        EXPECT_EQ(fernet.decrypt(first, 60, now_seconds()), data) << "stamped with the current time";
    }
}

TEST(Fernet, RefusesATokenWithAnyOneCharacterOrByteChanged) {
    const Fernet fernet(Fernet::generate_key());
    const std::string token = fernet.encrypt(std::string_view("run_counter"));
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (std::size_t i = 0; i < token.size(); ++i) {
        std::string altered = token;
        const std::size_t at = alphabet.find(token[i]);
        altered[i] = at == std::string::npos ? 'A' : alphabet[(at + 1) % alphabet.size()];
        EXPECT_THROW(fernet.decrypt(altered), InvalidToken) << "character " << i;
    }
    const auto raw = velmora::base64url_decode(token).value();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        auto altered = raw;
        altered[i] ^= 0x01;
        EXPECT_THROW(fernet.decrypt(velmora::base64url_encode(altered)), InvalidToken) << "byte " << i;
    }
    EXPECT_THROW(fernet.decrypt(token.substr(0, token.size() - 4)), InvalidToken);
    EXPECT_THROW(fernet.decrypt(" " + token), InvalidToken);
    EXPECT_THROW(fernet.decrypt(""), InvalidToken);
}

TEST(Fernet, RefusesATokenOfAnotherKey) {
    const std::string token = Fernet(Fernet::generate_key()).encrypt(std::string_view("1"));
    EXPECT_THROW(Fernet(Fernet::generate_key()).decrypt(token), InvalidToken);
}

TEST(Fernet, AcceptsTokensOfAnyAgeWithoutTimeToLive) {
    const Fernet fernet(Fernet::generate_key());
    const std::array<std::uint8_t, 16> iv{1, 2, 3};
    const std::int64_t year = 365LL * 86400;
    for (std::int64_t stamp :
         {std::int64_t{0}, now_seconds() - 20 * year, now_seconds() + 10 * year, std::int64_t{-1}}) {
        const std::string token = fernet.encrypt_at(bytes("10"), stamp, iv);
        EXPECT_EQ(fernet.decrypt(token), bytes("10")) << stamp;
    }
    const std::string future = fernet.encrypt_at(bytes("x"), now_seconds() + 10 * year, iv);
    EXPECT_THROW(fernet.decrypt(future, 60, now_seconds()), InvalidToken);
}

TEST(Fernet, RefusesKeysThatAreNot32BytesOfUrlSafeBase64) {
    const std::string good = Fernet::generate_key();
    ASSERT_EQ(good.size(), 44u);
    const std::string refused[] = {
        "",
        good.substr(0, 43),
        good + "=",
        " " + good.substr(1),
        velmora::base64url_encode(std::vector<std::uint8_t>(24, 7)),
        velmora::base64url_encode(std::vector<std::uint8_t>(33, 7)),
        "cw/0x689RpI+jtRR7oE8h/eQsKImvJapLeSbXpwF4e4=",  // standard alphabet
    };
    for (const auto& key : refused) EXPECT_THROW(Fernet{key}, velmora::Error) << '"' << key << '"';
}

}  // namespace
