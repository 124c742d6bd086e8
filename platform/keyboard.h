#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

struct KeyEvent {
    int vk = 0;          // virtual-key code; left and right modifiers keep their own codes
    bool down = false;   // press (true) or release
    bool injected = false;
    // The system's time stamp in milliseconds. Windows gives the left Ctrl that it adds in front
    // of AltGr (the right Alt) the same time stamp as that Alt.
    std::uint32_t time = 0;
};

// A system-wide key observer; it never takes keys away from the applications. Destroying it
// removes it.
// GetAsyncKeyState's two bits.
struct AsyncKeyState {
    bool down = false;                 // the key is down at the moment of the query
    bool pressed_since_query = false;  // it was pressed since the previous query
};

class KeyboardHook {
public:
    virtual ~KeyboardHook() = default;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // The callback must return fast: it runs inside the system's hook and only queues the event.
    virtual std::unique_ptr<KeyboardHook> install_hook(std::function<void(const KeyEvent&)> on_event) = 0;
    // The character that the key types in the current layout with no modifier held, or none for a
    // key that types no printable character (Enter, arrows, modifiers).
    virtual std::optional<char32_t> key_character(int vk) = 0;
    virtual bool is_key_down(int vk) = 0;
    // The key's state and whether it was pressed since the previous query, which this query
    // clears. The generic Shift, Ctrl and Alt codes stand for either key of the pair.
    virtual AsyncKeyState async_key_state(int vk) = 0;
    // Sends one synthetic key-up event.
    virtual void send_key_up(int vk) = 0;
};

}  // namespace platform
