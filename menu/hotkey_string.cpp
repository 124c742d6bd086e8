#include "menu/hotkey_string.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/utf8.h"

namespace velmora {
namespace {

constexpr int vk_shift = 0x10, vk_ctrl = 0x11, vk_alt = 0x12;
constexpr int vk_lshift = 0xA0, vk_rshift = 0xA1, vk_lctrl = 0xA2, vk_rctrl = 0xA3, vk_lalt = 0xA4,
              vk_ralt = 0xA5;

const std::map<std::string, int, std::less<>>& key_names() {
    static const std::map<std::string, int, std::less<>> names = [] {
        std::map<std::string, int, std::less<>> table = {
            {"ctrl", vk_ctrl}, {"alt", vk_alt}, {"shift", vk_shift}, {"enter", 13},     {"esc", 27},
            {"tab", 9},        {"space", 32},   {"backspace", 8},    {"delete", 46},    {"insert", 45},
            {"home", 36},      {"end", 35},     {"page_up", 33},     {"page_down", 34}, {"up", 38},
            {"down", 40},      {"left", 37},    {"right", 39},
        };
        for (int n = 1; n <= 12; ++n) table["f" + std::to_string(n)] = 111 + n;
        return table;
    }();
    return names;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Decodes the whole of `text` as exactly one UTF-8 code point; none when it is not.
std::optional<char32_t> single_code_point(std::string_view text) {
    std::size_t at = 0;
    const auto c = decode_utf8(text, at);
    if (!c || at != text.size()) return std::nullopt;
    return c;
}

std::string utf8(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

NormalizedKey parse_bracketed(std::string_view text, std::string_view name, const KeyNormalizer& normalize) {
    const std::string written = "<" + std::string(name) + ">";
    if (name.empty()) throw InvalidKeyString(std::string(text), "\"<>\" names no key");
    if (std::all_of(name.begin(), name.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        int code = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), code);
        if (error != std::errc() || end != name.data() + name.size() || code < 1 || code > 254)
            throw InvalidKeyString(std::string(text),
                                   "\"" + written + "\" is no virtual-key code (1 to 254)");
        return normalize(code);
    }
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; });
    const auto& names = key_names();
    const auto found = names.find(lower);
    if (found == names.end())
        throw InvalidKeyString(std::string(text), "unknown key name \"" + written + "\"");
    return normalize(found->second);
}

NormalizedKey parse_part(std::string_view text, std::string_view part, const KeyNormalizer& normalize) {
    if (part.empty()) throw InvalidKeyString(std::string(text), "empty part");
    if (part.size() >= 2 && part.front() == '<' && part.back() == '>')
        return parse_bracketed(text, part.substr(1, part.size() - 2), normalize);
    const auto c = single_code_point(part);
    if (!c)
        throw InvalidKeyString(std::string(text),
                               "\"" + std::string(part) + "\" is neither one character nor a bracketed key");
    // No key types a control character, so such a part could never match.
    if (is_control(*c)) throw InvalidKeyString(std::string(text), "a control character names no key");
    return simple_lower(*c);
}

}  // namespace

InvalidKeyString::InvalidKeyString(std::string key_string, const std::string& reason,
                                   std::source_location where)
    : Error("invalid key string \"" + key_string + "\": " + reason, where),
      key_string_(std::move(key_string)) {}

NormalizedKey normalize_key(int vk, const KeyCharacter& key_character) {
    switch (vk) {
        case vk_ctrl:
        case vk_lctrl:
        case vk_rctrl:
            return Modifier::ctrl;
        case vk_alt:
        case vk_lalt:
        case vk_ralt:
            return Modifier::alt;
        case vk_shift:
        case vk_lshift:
        case vk_rshift:
            return Modifier::shift;
        default:
            break;
    }
    // A layout may report Enter as '\r' or Tab as '\t'; those keys are matched by their code, or
    // "<13>" would never fire.
    if (const auto c = key_character(vk); c && !is_control(*c)) return simple_lower(*c);
    return VirtualKey{vk};
}

KeyNormalizer keyboard_normalizer(platform::Keyboard& keyboard) {
    return [&keyboard](int vk) {
        return normalize_key(vk, [&keyboard](int code) { return keyboard.key_character(code); });
    };
}

KeyCombination parse_key_string(std::string_view text, const KeyNormalizer& normalize) {
    if (text.empty()) throw InvalidKeyString(std::string(text), "it names no key");
    KeyCombination keys;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        const std::string_view part =
            text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        const NormalizedKey key = parse_part(text, part, normalize);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            throw InvalidKeyString(std::string(text), "it names " + describe_key(key) + " twice");
        keys.push_back(key);
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    return keys;
}

std::string describe_key(const NormalizedKey& key) {
    if (const auto* modifier = std::get_if<Modifier>(&key)) {
        switch (*modifier) {
            case Modifier::ctrl:
                return "ctrl";
            case Modifier::alt:
                return "alt";
            case Modifier::shift:
                return "shift";
        }
    }
    if (const auto* c = std::get_if<char32_t>(&key)) return "'" + utf8(*c) + "'";
    if (const auto* vk = std::get_if<VirtualKey>(&key)) return "<" + std::to_string(vk->code) + ">";
    return "?";
}

}  // namespace velmora
