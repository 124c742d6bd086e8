#include "platform/win32/environment.h"

#include <cmath>
#include <stdexcept>

#include "platform/win32/error.h"
#include "platform/win32/text.h"
#include "platform/win32/win.h"

namespace platform::win32 {

std::optional<std::string> Win32Environment::get_variable(const std::string& name) {
    const std::wstring wide_name = utf8_to_wide(name);
    std::wstring value;
    for (;;) {
        // An empty value copies nothing and returns 0 without setting an error.
        ::SetLastError(ERROR_SUCCESS);
        const DWORD capacity = static_cast<DWORD>(value.size());
        const DWORD result =
            ::GetEnvironmentVariableW(wide_name.c_str(), capacity == 0 ? nullptr : value.data(), capacity);
        if (result == 0) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            if (error != ERROR_SUCCESS)
                throw std::runtime_error("cannot read the environment variable " + name + ": " +
                                         error_text(error));
            return std::string();
        }
        if (result < capacity) {
            value.resize(result);
            return wide_to_utf8(value);
        }
        // Too small (or the variable grew meanwhile): the result is the size with the terminator.
        value.assign(result, L'\0');
    }
}

std::string Win32Environment::ansi_to_utf8(std::string_view text) { return wide_to_utf8(ansi_to_wide(text)); }

std::string Win32Environment::utf8_to_oem(std::string_view text) { return utf8_to_oem_strict(text); }

std::uint32_t Win32Environment::process_id() { return ::GetCurrentProcessId(); }

std::filesystem::path Win32Environment::temp_folder() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length >= MAX_PATH + 2)
        throw std::runtime_error("cannot find the temporary folder: " + last_error_text());
    std::wstring folder(buffer, length);
    // The folder comes with a trailing backslash; keep it only for a drive's root.
    if (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return std::filesystem::path(folder);
}

void Win32Clock::sleep(double seconds) {
    if (!(seconds > 0)) return;
    // Rounded up, so that a wait is never shorter than asked; capped below INFINITE.
    const double milliseconds = std::ceil(seconds * 1000.0);
    ::Sleep(milliseconds >= 0xFFFFFFFE ? 0xFFFFFFFEu : static_cast<DWORD>(milliseconds));
}

}  // namespace platform::win32
