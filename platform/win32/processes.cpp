#include "platform/win32/processes.h"

#include <string>

#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "platform/win32/win.h"
// clang-format off
#include <tlhelp32.h>
#include <shellapi.h>
// clang-format on

namespace platform::win32 {
std::optional<std::string> executable_file_name(HANDLE process, DWORD& error) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = static_cast<DWORD>(path.size());
        if (::QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
            path.resize(size);
            break;
        }
        error = ::GetLastError();
        // Long paths: grow up to the longest path Windows has.
        if (error != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) return std::nullopt;
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return wide_to_utf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

namespace {

class Win32Process final : public Process {
public:
    Win32Process(std::uint32_t pid, UniqueHandle handle) : pid_(pid), handle_(std::move(handle)) {}

    std::uint32_t id() const override { return pid_; }

    std::string executable_name() override {
        DWORD error = 0;
        if (auto name = executable_file_name(handle_.get(), error)) return *name;
        throw ProcessError("cannot read the executable of process " + std::to_string(pid_) + ": " +
                           error_text(error));
    }

    bool is_running() override {
        const DWORD state = ::WaitForSingleObject(handle_.get(), 0);
        if (state == WAIT_FAILED)
            throw ProcessError("cannot query process " + std::to_string(pid_) + ": " + last_error_text());
        return state == WAIT_TIMEOUT;
    }

    void terminate() override {
        if (::TerminateProcess(handle_.get(), 1)) return;
        const DWORD error = ::GetLastError();
        // A process that ended meanwhile refuses termination; that is no failure.
        if (!is_running()) return;
        throw ProcessError("cannot terminate process " + std::to_string(pid_) + ": " + error_text(error));
    }

private:
    std::uint32_t pid_;
    UniqueHandle handle_;
};

struct LocalFreeDeleter {
    void operator()(wchar_t** block) const { ::LocalFree(block); }
};

}  // namespace

std::unique_ptr<Process> Win32Processes::open(std::uint32_t pid) {
    UniqueHandle handle(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!handle) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER) throw ProcessError("no process with id " + std::to_string(pid));
        throw ProcessError("cannot open process " + std::to_string(pid) + ": " + error_text(error));
    }
    return std::make_unique<Win32Process>(pid, std::move(handle));
}

std::vector<RunningProcess> Win32Processes::running_processes() {
    const HANDLE raw = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (raw == INVALID_HANDLE_VALUE) throw ProcessError("cannot list the processes: " + last_error_text());
    UniqueHandle snapshot(raw);
    std::vector<RunningProcess> found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (!::Process32FirstW(snapshot.get(), &entry)) {
        if (::GetLastError() == ERROR_NO_MORE_FILES) return found;
        throw ProcessError("cannot list the processes: " + last_error_text());
    }
    do {
        found.push_back({entry.th32ProcessID, wide_to_utf8(entry.szExeFile)});
    } while (::Process32NextW(snapshot.get(), &entry));
    if (::GetLastError() != ERROR_NO_MORE_FILES)
        throw ProcessError("cannot list the processes: " + last_error_text());
    return found;
}

std::vector<std::string> Win32Processes::own_arguments() {
    int count = 0;
    std::unique_ptr<wchar_t*, LocalFreeDeleter> list(::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!list) throw ProcessError("cannot read the command line: " + last_error_text());
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(wide_to_utf8(list.get()[i]));
    return arguments;
}

}  // namespace platform::win32
