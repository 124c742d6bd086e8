#pragma once

#include <functional>
#include <memory>

#include "menu/hotkey_listener.h"
#include "menu/hotkey_table.h"
#include "platform/keyboard.h"

namespace velmora {

// The virtual-menu component's shared state: the global hot-key table and the listener over it.
// Used on the main thread only.
class VirtualMenuComponent {
public:
    // `on_callback_error` is handed to every listener: it runs after a failed callback was logged.
    VirtualMenuComponent(platform::Keyboard& keyboard, std::function<void()> on_callback_error);

    HotkeyTable hotkeys;
    // The current listener; after a stop it still names the stopped one.
    std::unique_ptr<HotkeyListener> key_listener_thread;

    // Stops the recorded listener, if any, and starts a new one over the table's current content.
    // An invalid key string throws InvalidKeyString; the stopped listener then stays recorded and
    // none runs.
    void start_key_listener_thread();
    // Stops the recorded listener, if any; the record stays.
    void stop_key_listener_thread();

private:
    platform::Keyboard& keyboard_;
    std::function<void()> on_callback_error_;
};

}  // namespace velmora
