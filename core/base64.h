#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// URL-safe base64 ('-' and '_' in place of '+' and '/'), always padded with '='.
std::string base64url_encode(std::span<const std::uint8_t> bytes);

// The strict inverse of base64url_encode: nothing is returned for a text with a character outside
// the alphabet, a length that is not a multiple of 4, misplaced padding or non-zero bits in the
// padding, so every byte string has exactly one accepted spelling.
std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text);

}  // namespace velmora
