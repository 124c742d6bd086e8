#include "platform/win32/text.h"

#include <climits>
#include <stdexcept>

#include "platform/win32/win.h"

namespace platform::win32 {
namespace {

int checked_length(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
    return static_cast<int>(size);
}

std::wstring to_wide(UINT code_page, std::string_view text) {
    if (text.empty()) return {};
    const int length = checked_length(text.size());
    const int needed = ::MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) throw std::runtime_error("cannot convert text to UTF-16");
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(code_page, 0, text.data(), length, wide.data(), needed);
    return wide;
}

std::string from_wide(UINT code_page, std::wstring_view text) {
    if (text.empty()) return {};
    const int length = checked_length(text.size());
    const int needed = ::WideCharToMultiByte(code_page, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) throw std::runtime_error("cannot convert text from UTF-16");
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(code_page, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

}  // namespace

std::wstring utf8_to_wide(std::string_view text) { return to_wide(CP_UTF8, text); }
std::string wide_to_utf8(std::wstring_view text) { return from_wide(CP_UTF8, text); }
std::string wide_to_ansi(std::wstring_view text) { return from_wide(CP_ACP, text); }
std::wstring ansi_to_wide(std::string_view text) { return to_wide(CP_ACP, text); }

std::string utf8_to_oem_strict(std::string_view text) {
    if (text.empty()) return {};
    const int length = checked_length(text.size());
    const int wide_length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide_length <= 0) throw std::runtime_error("the text is not valid UTF-8");
    // A system set to use UTF-8 worldwide has UTF-8 as its OEM code page too: the text goes as it is.
    if (::GetOEMCP() == CP_UTF8) return std::string(text);
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), wide_length);
    BOOL lacking = FALSE;
    const int needed = ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_length,
                                             nullptr, 0, nullptr, &lacking);
    if (needed <= 0 || lacking)
        throw std::runtime_error("the text holds a character that the system's OEM code page lacks");
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_length, narrow.data(), needed,
                          nullptr, &lacking);
    return narrow;
}

}  // namespace platform::win32
