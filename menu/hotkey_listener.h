#pragma once

#include <functional>
#include <memory>

#include "menu/hotkey_string.h"
#include "menu/hotkey_table.h"
#include "platform/keyboard.h"

namespace velmora {

// Calls the callbacks of a fixed set of hot keys, on a background thread of its own, whenever
// their combinations are pressed anywhere on the desktop. It never takes keys away from the
// applications. The keyboard must outlive the listener object; the listener's thread stops using
// it when the listener is stopped.
class HotkeyListener {
public:
    // Keeps its own copy of the entries and parses every string now: an invalid one throws
    // InvalidKeyString. `on_callback_error` runs on the listener's thread after a failed callback
    // has been logged.
    HotkeyListener(HotkeyEntries entries, platform::Keyboard& keyboard, KeyNormalizer normalize,
                   std::function<void()> on_callback_error);
    // Stops the listener.
    ~HotkeyListener();

    HotkeyListener(const HotkeyListener&) = delete;
    HotkeyListener& operator=(const HotkeyListener&) = delete;

    // Installs the keyboard hook and starts the thread. A listener starts once; a stopped one is
    // not started again (throws velmora::Error).
    void start();

    // Removes the hook and ends the thread. Does not wait for a running callback: it finishes on
    // its own, and no further callback is called.
    void stop();

    // True once the listener's thread has ended: after a stop, or when a callback requested exit.
    bool has_ended() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    platform::Keyboard& keyboard_;
    std::unique_ptr<platform::KeyboardHook> hook_;
    bool started_ = false;
};

}  // namespace velmora
