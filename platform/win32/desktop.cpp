#include "platform/win32/desktop.h"

#include <cstdio>
#include <exception>

#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/processes.h"
#include "platform/win32/text.h"
#include "platform/win32/win.h"
#include "platform/win32/window_handle.h"

namespace platform::win32 {
namespace {

std::string handle_text(WindowHandle window) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window));
    return text;
}

Rect rect_of(HWND window, const char* what) {
    RECT r{};
    if (!::GetWindowRect(window, &r))
        throw WindowError(std::string("cannot read the rectangle of ") + what + ": " + last_error_text());
    return Rect{r.left, r.top, r.right, r.bottom};
}

struct Enumeration {
    std::vector<WindowHandle> windows;
    std::exception_ptr error;
};

BOOL CALLBACK collect_window(HWND window, LPARAM param) {
    auto& enumeration = *reinterpret_cast<Enumeration*>(param);
    // Nothing may unwind through the system's frames.
    try {
        enumeration.windows.push_back(from_hwnd(window));
        return TRUE;
    } catch (...) {
        enumeration.error = std::current_exception();
        return FALSE;
    }
}

}  // namespace

WindowHandle Win32Desktop::foreground_window() { return from_hwnd(::GetForegroundWindow()); }

std::string Win32Desktop::window_text(WindowHandle window) {
    const HWND hwnd = to_hwnd(window);
    const int length = ::GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    // The length can be larger than the text (never smaller); the copy tells the truth.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return wide_to_utf8(text);
}

Rect Win32Desktop::window_rect(WindowHandle window) {
    return rect_of(to_hwnd(window), ("window " + handle_text(window)).c_str());
}

bool Win32Desktop::is_window_visible(WindowHandle window) {
    return ::IsWindowVisible(to_hwnd(window)) != FALSE;
}

std::vector<WindowHandle> Win32Desktop::top_level_windows() {
    Enumeration enumeration;
    const BOOL finished = ::EnumWindows(collect_window, reinterpret_cast<LPARAM>(&enumeration));
    if (enumeration.error) std::rethrow_exception(enumeration.error);
    if (!finished) throw WindowError("cannot enumerate the top-level windows: " + last_error_text());
    return std::move(enumeration.windows);
}

std::uint32_t Win32Desktop::window_process_id(WindowHandle window) {
    DWORD pid = 0;
    const DWORD thread = ::GetWindowThreadProcessId(to_hwnd(window), &pid);
    if (thread == 0 || pid == 0)
        throw WindowError("no process owns window " + handle_text(window) + ": " + last_error_text());
    return pid;
}

Rect Win32Desktop::desktop_rect() { return rect_of(::GetDesktopWindow(), "the desktop window"); }

std::string Win32Desktop::process_executable_name(std::uint32_t pid) {
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) throw WindowError("cannot open process " + std::to_string(pid) + ": " + last_error_text());
    DWORD error = 0;
    if (auto name = executable_file_name(process.get(), error)) return *name;
    throw WindowError("cannot read the executable of process " + std::to_string(pid) + ": " + error_text(error));
}

void Win32Desktop::make_dpi_aware() {
    // Per-monitor awareness exists from Windows 8.1 on, in Shcore.dll, which older systems lack:
    // so it is looked up at run time rather than imported.
    using SetAwareness = HRESULT(WINAPI*)(int);
    constexpr int per_monitor_dpi_aware = 2;
    UniqueModule shcore(::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (shcore) {
        if (auto set_awareness = find_export<SetAwareness>(shcore.get(), "SetProcessDpiAwareness")) {
            const HRESULT result = set_awareness(per_monitor_dpi_aware);
            // E_ACCESSDENIED: the awareness was already set (by the manifest or an earlier call).
            if (SUCCEEDED(result) || result == E_ACCESSDENIED) return;
        }
    }
    ::SetProcessDPIAware();
}

}  // namespace platform::win32
