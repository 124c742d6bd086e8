#pragma once

#include <string>
#include <string_view>

namespace platform::sim {

// The simulated system's OEM code page, code page 437 (that of a US English Windows), in which its
// command interpreter reads batch files. Its ANSI code page is ISO 8859-1, so the two disagree on
// every byte above 0x7F: "é" is E9 in the one and 82 in the other.

// UTF-8 in code page 437; throws std::runtime_error for malformed UTF-8 or a character the code
// page lacks.
std::string utf8_to_oem(std::string_view text);
// Bytes of code page 437 as UTF-8; every byte stands for a character.
std::string oem_to_utf8(std::string_view bytes);

}  // namespace platform::sim
