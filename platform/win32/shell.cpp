#include "platform/win32/shell.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "platform/win32/win.h"

namespace platform::win32 {
namespace {

std::wstring interpreter_path() {
    const DWORD size = ::GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
    if (size > 1) {
        std::wstring value(size, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(L"COMSPEC", value.data(), size);
        if (length > 0 && length < size) {
            value.resize(length);
            return value;
        }
    }
    throw std::runtime_error("cannot find the command interpreter: COMSPEC is not set");
}

}  // namespace

int Win32CommandInterpreter::run(const std::string& command_line) {
    const std::wstring comspec = interpreter_path();
    // The interpreter's own path is quoted as the first item; after "/c" the rest of the line is
    // the interpreter's to read, word for word.
    std::wstring line = L"\"" + comspec + L"\" /c " + utf8_to_wide(command_line);
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No console window for the interpreter itself; what it starts gets windows of its own.
    if (!::CreateProcessW(comspec.c_str(), writable.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &process))
        throw std::runtime_error("cannot start the command interpreter: " + last_error_text());
    UniqueHandle process_handle(process.hProcess);
    UniqueHandle thread_handle(process.hThread);
    if (::WaitForSingleObject(process_handle.get(), INFINITE) != WAIT_OBJECT_0)
        throw std::runtime_error("cannot wait for the command interpreter: " + last_error_text());
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_handle.get(), &code))
        throw std::runtime_error("cannot read the command interpreter's exit code: " + last_error_text());
    return static_cast<int>(code);
}

}  // namespace platform::win32
