#include "common/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/error.h"

namespace velmora {
namespace {

// Upper-case letters of [first, last] map to code point + delta. In an alternating range only
// every second code point from `first` on is upper case (the pairs U+0100/U+0101, ...).
struct CaseRange {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    bool alternating;
};

constexpr CaseRange single(char32_t from, char32_t to) {
    return {from, from, static_cast<std::int32_t>(to) - static_cast<std::int32_t>(from), false};
}
constexpr CaseRange offset(char32_t first, char32_t last, std::int32_t delta) {
    return {first, last, delta, false};
}
constexpr CaseRange pairs(char32_t first, char32_t last) { return {first, last, 1, true}; }

// Sorted by first code point; taken from the Unicode character database.
// clang-format off
constexpr std::array lower_ranges{
    offset(0x41, 0x5a, 32), offset(0xc0, 0xd6, 32), offset(0xd8, 0xde, 32),
    // Latin Extended-A
    pairs(0x100, 0x12f), pairs(0x132, 0x137), pairs(0x139, 0x148), pairs(0x14a, 0x177), single(0x178, 0xff),
    pairs(0x179, 0x17e),
    // Latin Extended-B
    single(0x181, 0x253), pairs(0x182, 0x185), single(0x186, 0x254), single(0x187, 0x188),
    single(0x189, 0x256), single(0x18a, 0x257), single(0x18b, 0x18c), single(0x18e, 0x1dd),
    single(0x18f, 0x259), single(0x190, 0x25b), single(0x191, 0x192), single(0x193, 0x260),
    single(0x194, 0x263), single(0x196, 0x269), single(0x197, 0x268), single(0x198, 0x199),
    single(0x19c, 0x26f), single(0x19d, 0x272), single(0x19f, 0x275), pairs(0x1a0, 0x1a5),
    single(0x1a6, 0x280), single(0x1a7, 0x1a8), single(0x1a9, 0x283), single(0x1ac, 0x1ad),
    single(0x1ae, 0x288), single(0x1af, 0x1b0), single(0x1b1, 0x28a), single(0x1b2, 0x28b),
    single(0x1b3, 0x1b4), single(0x1b5, 0x1b6), single(0x1b7, 0x292), single(0x1b8, 0x1b9),
    single(0x1bc, 0x1bd), single(0x1c4, 0x1c6), single(0x1c5, 0x1c6), single(0x1c7, 0x1c9),
    single(0x1c8, 0x1c9), single(0x1ca, 0x1cc), single(0x1cb, 0x1cc), pairs(0x1cd, 0x1dc),
    pairs(0x1de, 0x1ef), single(0x1f1, 0x1f3), single(0x1f2, 0x1f3), single(0x1f4, 0x1f5),
    single(0x1f6, 0x195), single(0x1f7, 0x1bf), pairs(0x1f8, 0x21f), single(0x220, 0x19e),
    pairs(0x222, 0x233), single(0x23a, 0x2c65), single(0x23b, 0x23c), single(0x23d, 0x19a),
    single(0x23e, 0x2c66), single(0x241, 0x242), single(0x243, 0x180), single(0x244, 0x289),
    single(0x245, 0x28c), pairs(0x246, 0x24f),
    // Greek and Coptic
    pairs(0x370, 0x373), single(0x376, 0x377), single(0x37f, 0x3f3), single(0x386, 0x3ac),
    offset(0x388, 0x38a, 37), single(0x38c, 0x3cc), offset(0x38e, 0x38f, 63), offset(0x391, 0x3a1, 32),
    offset(0x3a3, 0x3ab, 32), single(0x3cf, 0x3d7), pairs(0x3d8, 0x3ef), single(0x3f4, 0x3b8),
    single(0x3f7, 0x3f8), single(0x3f9, 0x3f2), single(0x3fa, 0x3fb), offset(0x3fd, 0x3ff, -130),
    // Cyrillic and Cyrillic Supplement
    offset(0x400, 0x40f, 80), offset(0x410, 0x42f, 32), pairs(0x460, 0x481), pairs(0x48a, 0x4bf),
    single(0x4c0, 0x4cf), pairs(0x4c1, 0x4ce), pairs(0x4d0, 0x52f),
    // Armenian
    offset(0x531, 0x556, 48),
    // Latin Extended Additional
    pairs(0x1e00, 0x1e95), single(0x1e9e, 0xdf), pairs(0x1ea0, 0x1eff),
    // Fullwidth Latin
    offset(0xff21, 0xff3a, 32),
};
// clang-format on

constexpr bool sorted_apart() {
    for (std::size_t i = 1; i < lower_ranges.size(); ++i)
        if (lower_ranges[i].first <= lower_ranges[i - 1].last) return false;
    return true;
}
static_assert(sorted_apart(), "the lookup needs sorted ranges that do not overlap");

char32_t lower(char32_t cp) {
    auto it = std::upper_bound(lower_ranges.begin(), lower_ranges.end(), cp,
                               [](char32_t value, const CaseRange& range) { return value < range.first; });
    if (it == lower_ranges.begin()) return cp;
    --it;  // the last range starting at or before cp; ranges do not overlap
    if (cp > it->last || (it->alternating && (cp - it->first) % 2 != 0)) return cp;
    return static_cast<char32_t>(static_cast<std::int32_t>(cp) + it->delta);
}

void append_code_point(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// Reads one code point at `at` and moves past it; -1 for an ill-formed sequence.
std::int32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, cp = lead & 0x1f, minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, cp = lead & 0x0f, minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    if (text.size() - at < length) return -1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return -1;
        cp = (cp << 6) | (byte(at + i) & 0x3f);
    }
    if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
    at += length;
    return static_cast<std::int32_t>(cp);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();)
        if (next_code_point(text, at) < 0) return false;
    return true;
}

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& at) {
    if (at >= text.size()) return std::nullopt;
    std::size_t next = at;
    const std::int32_t cp = next_code_point(text, next);
    if (cp < 0) return std::nullopt;
    at = next;
    return static_cast<char32_t>(cp);
}

void append_utf8(std::string& out, char32_t code_point) { append_code_point(out, code_point); }

char32_t simple_lower(char32_t c) { return c == 0x130 ? U'i' : lower(c); }

std::string utf8_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::int32_t cp = next_code_point(text, at);
        if (cp < 0) throw Error("the text is not valid UTF-8");
        if (cp == 0x130) {
            // Capital I with dot lowers to "i" plus a combining dot above, as the full mapping has it.
            out += "i\xcc\x87";
            continue;
        }
        append_code_point(out, lower(static_cast<char32_t>(cp)));
    }
    return out;
}

std::filesystem::path path_from_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace velmora
