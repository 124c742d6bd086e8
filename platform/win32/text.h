#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// Conversions between the program's UTF-8 and the encodings that Windows speaks. Malformed
// input is not refused: Windows puts a replacement character in its place.
std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);
// The system's ANSI code page; characters it lacks become its default character.
std::string wide_to_ansi(std::wstring_view text);
std::wstring ansi_to_wide(std::string_view text);
// UTF-8 in the system's OEM code page, the one the command interpreter reads batch files in,
// strictly: malformed UTF-8 or a character the code page lacks throws std::runtime_error; no
// best-fit look-alike is ever put in its place (a best fit could turn a harmless character into a
// quote or a percent sign).
std::string utf8_to_oem_strict(std::string_view text);

}  // namespace platform::win32
