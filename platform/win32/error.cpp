#include "platform/win32/error.h"

#include "platform/win32/text.h"
#include "platform/win32/win.h"

namespace platform::win32 {

std::string error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message;
    if (buffer != nullptr) {
        message.assign(buffer, length);
        ::LocalFree(buffer);
    }
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    std::string text = "error " + std::to_string(code);
    if (!message.empty()) text += " (" + wide_to_utf8(message) + ")";
    return text;
}

std::string last_error_text() { return error_text(::GetLastError()); }

}  // namespace platform::win32
