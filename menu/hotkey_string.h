#pragma once

#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/error.h"
#include "platform/keyboard.h"

namespace velmora {

// The modifiers, each standing for its left and right key alike.
enum class Modifier { ctrl, alt, shift };

// A key that types no character, by its virtual-key code.
struct VirtualKey {
    int code = 0;
    friend auto operator<=>(const VirtualKey&, const VirtualKey&) = default;
};

// The one form a key takes for matching: a modifier, the lower-case character the key types in
// the current layout, or the virtual-key code of a key that types none.
using NormalizedKey = std::variant<Modifier, char32_t, VirtualKey>;

// The distinct keys of a key-combination string, in the order written.
using KeyCombination = std::vector<NormalizedKey>;

// Brings a virtual-key code to its normalized form in some layout.
using KeyNormalizer = std::function<NormalizedKey(int vk)>;

// The character a virtual key types with no modifier held, or none.
using KeyCharacter = std::function<std::optional<char32_t>(int vk)>;

class InvalidKeyString : public Error {
public:
    InvalidKeyString(std::string key_string, const std::string& reason,
                     std::source_location where = std::source_location::current());
    const std::string& key_string() const noexcept { return key_string_; }

private:
    std::string key_string_;
};


// Left, right and generic Ctrl, Alt and Shift become the modifier; a key that types a printable
// character becomes that character in lower case; any other key keeps its code.
NormalizedKey normalize_key(int vk, const KeyCharacter& key_character);

// normalize_key over the keyboard's current layout.
KeyNormalizer keyboard_normalizer(platform::Keyboard& keyboard);

// Parses "part+part+...": a part is one character, a key name in angle brackets ("<ctrl>",
// "<page_down>", any letter case) or a virtual-key code in angle brackets ("<13>"). Throws
// InvalidKeyString for an empty or malformed part and for a key named twice.
KeyCombination parse_key_string(std::string_view text, const KeyNormalizer& normalize);

// "ctrl", "'a'", "<13>": for messages and test output.
std::string describe_key(const NormalizedKey& key);

}  // namespace velmora
