#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Path and UTF-8 text, the same on every system (a path holds its name in the system's own form).
std::filesystem::path path_from_utf8(const std::string& text);
std::string utf8_from_path(const std::filesystem::path& path);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequences.
bool is_valid_utf8(std::string_view text);

// Lower case by the Unicode rules (full mapping for U+0130) for the scripts file names here use:
// Latin (ASCII, Latin-1, Extended-A/B, Extended Additional, fullwidth), Greek and Coptic (without
// the word-final sigma rule), Cyrillic and Armenian. Other characters are kept as they are.
// The text must be valid UTF-8.
std::string utf8_lower(std::string_view text);

// Reads one code point at `at` and moves past it; none (and `at` unchanged) for an ill-formed or
// cut-off sequence.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& at);
void append_utf8(std::string& out, char32_t code_point);

// The simple (one character to one character) lower case of a code point, over the same scripts;
// U+0130 becomes "i".
char32_t simple_lower(char32_t c);

}  // namespace velmora
