#include "platform/win32/keyboard.h"

#include <future>
#include <stdexcept>
#include <thread>

#include "platform/win32/error.h"
#include "platform/win32/win.h"

namespace platform::win32 {
namespace {

// A low-level hook runs on the thread that installed it, inside that thread's message loop:
// each hook thread keeps its callback here.
thread_local const std::function<void(const KeyEvent&)>* hook_callback = nullptr;

LRESULT CALLBACK keyboard_hook_procedure(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION && hook_callback != nullptr) {
        const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        const KeyEvent event{static_cast<int>(key.vkCode), message == WM_KEYDOWN || message == WM_SYSKEYDOWN,
                             (key.flags & LLKHF_INJECTED) != 0, static_cast<std::uint32_t>(key.time)};
        // The callback only queues; whatever happens there must not unwind into the system,
        // and the key always goes on to the applications.
        try {
            (*hook_callback)(event);
        } catch (...) {
        }
    }
    return ::CallNextHookEx(nullptr, code, message, data);
}

// The hook's own thread: installs the hook, pumps messages until WM_QUIT, removes the hook.
class Win32KeyboardHook final : public KeyboardHook {
public:
    explicit Win32KeyboardHook(std::function<void(const KeyEvent&)> on_event)
        : on_event_(std::move(on_event)) {
        std::promise<DWORD> installed;
        auto result = installed.get_future();
        thread_ = std::thread([this, installed = std::move(installed)]() mutable { run(installed); });
        // The thread has set thread_id_ before it reports.
        const DWORD error = result.get();
        if (error != ERROR_SUCCESS) {
            thread_.join();
            throw std::runtime_error("cannot install the keyboard hook: " + error_text(error));
        }
    }

    ~Win32KeyboardHook() override {
        ::PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        // Never join oneself (a hook destroyed from inside its own callback).
        if (std::this_thread::get_id() == thread_.get_id())
            thread_.detach();
        else
            thread_.join();
    }

    Win32KeyboardHook(const Win32KeyboardHook&) = delete;
    Win32KeyboardHook& operator=(const Win32KeyboardHook&) = delete;

private:
    void run(std::promise<DWORD>& installed) {
        thread_id_ = ::GetCurrentThreadId();
        MSG message;
        // Makes the thread's message queue, so that the quit message posted later arrives.
        ::PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        hook_callback = &on_event_;
        HHOOK hook =
            ::SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook_procedure, ::GetModuleHandleW(nullptr), 0);
        if (hook == nullptr) {
            const DWORD error = ::GetLastError();
            hook_callback = nullptr;
            installed.set_value(error == ERROR_SUCCESS ? ERROR_INVALID_FUNCTION : error);
            return;
        }
        installed.set_value(ERROR_SUCCESS);
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::UnhookWindowsHookEx(hook);
        hook_callback = nullptr;
    }

    std::function<void(const KeyEvent&)> on_event_;
    std::thread thread_;
    DWORD thread_id_ = 0;
};

}  // namespace

std::unique_ptr<KeyboardHook> Win32Keyboard::install_hook(std::function<void(const KeyEvent&)> on_event) {
    return std::make_unique<Win32KeyboardHook>(std::move(on_event));
}

std::optional<char32_t> Win32Keyboard::key_character(int vk) {
    const UINT mapped = ::MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_CHAR);
    // The high bit marks a dead key, which types nothing by itself.
    if (mapped == 0 || (mapped & 0x80000000u) != 0) return std::nullopt;
    wchar_t character = static_cast<wchar_t>(mapped & 0xFFFFu);
    // Control characters (Enter gives '\r') and lone surrogate halves are no printable character.
    if (character < 0x20 || character == 0x7F || (character >= 0xD800 && character <= 0xDFFF))
        return std::nullopt;
    // Letters come upper case; the layout's own lower case is the unshifted key's character.
    ::CharLowerBuffW(&character, 1);
    return static_cast<char32_t>(character);
}

bool Win32Keyboard::is_key_down(int vk) { return (::GetAsyncKeyState(vk) & 0x8000) != 0; }

AsyncKeyState Win32Keyboard::async_key_state(int vk) {
    const SHORT state = ::GetAsyncKeyState(vk);
    return {(state & 0x8000) != 0, (state & 0x0001) != 0};
}

void Win32Keyboard::send_key_up(int vk) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(vk);
    input.ki.wScan = 0;
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    input.ki.time = 0;
    input.ki.dwExtraInfo = 0;
    if (::SendInput(1, &input, sizeof(INPUT)) != 1)
        throw std::runtime_error("cannot send the key-up of virtual key " + std::to_string(vk) + ": " +
                                 last_error_text());
}

}  // namespace platform::win32
