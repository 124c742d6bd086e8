#include "menu/virtual_menu_component.h"

namespace velmora {

VirtualMenuComponent::VirtualMenuComponent(platform::Keyboard& keyboard,
                                           std::function<void()> on_callback_error)
    : keyboard_(keyboard), on_callback_error_(std::move(on_callback_error)) {}

void VirtualMenuComponent::start_key_listener_thread() {
    stop_key_listener_thread();
    auto listener = std::make_unique<HotkeyListener>(hotkeys.snapshot(), keyboard_,
                                                     keyboard_normalizer(keyboard_), on_callback_error_);
    key_listener_thread = std::move(listener);
    key_listener_thread->start();
}

void VirtualMenuComponent::stop_key_listener_thread() {
    if (key_listener_thread) key_listener_thread->stop();
}

}  // namespace velmora
