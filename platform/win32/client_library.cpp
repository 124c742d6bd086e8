#include "platform/win32/error.h"
#include "platform/win32/speech_outputs.h"
#include "platform/win32/text.h"
#include "platform/win32/win.h"

namespace platform::win32 {
namespace {

// Keeps Windows from showing a box of its own when a library or one it needs is broken.
class QuietErrors {
public:
    QuietErrors() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_); }
    ~QuietErrors() { ::SetThreadErrorMode(previous_, nullptr); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    DWORD previous_ = 0;
};

std::wstring absolute_path(const std::string& path) {
    if (path.empty()) throw LibraryLoadError("no library path given");
    const std::wstring wide = utf8_to_wide(path);
    std::wstring absolute;
    ::SetLastError(ERROR_SUCCESS);
    DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    while (needed != 0) {
        absolute.assign(needed, L'\0');
        const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, absolute.data(), nullptr);
        if (length == 0) break;
        if (length < needed) {
            absolute.resize(length);
            return absolute;
        }
        needed = length;  // the working folder changed meanwhile
    }
    throw LibraryLoadError("cannot make the library path \"" + path + "\" absolute: " + last_error_text());
}

}  // namespace

UniqueModule load_client_module(const std::string& path) {
    const std::wstring absolute = absolute_path(path);
    QuietErrors quiet;
    // The search flags need an absolute path. Windows hands back the module already loaded from
    // the same path, with one more reference.
    HMODULE module = ::LoadLibraryExW(absolute.c_str(), nullptr,
                                      LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
    if (module == nullptr)
        throw LibraryLoadError("cannot load " + wide_to_utf8(absolute) + ": " + last_error_text());
    return UniqueModule(module);
}

}  // namespace platform::win32
