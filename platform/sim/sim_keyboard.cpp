#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <map>

namespace platform::sim {

class SimHook final : public KeyboardHook {
public:
    SimHook(SimDesktop& desktop, std::uint64_t id) : desktop_(desktop), id_(id) {}
    ~SimHook() override { desktop_.remove_hook(id_); }

private:
    SimDesktop& desktop_;
    std::uint64_t id_;
};


std::unique_ptr<KeyboardHook> SimDesktop::install_hook(std::function<void(const KeyEvent&)> on_event) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_hook_id_++;
    hooks_[id] = std::move(on_event);
    return std::make_unique<SimHook>(*this, id);
}

void SimDesktop::remove_hook(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    hooks_.erase(id);
}

void SimDesktop::dispatch_key(int vk, bool down, bool injected, std::optional<std::uint32_t> time) {
    std::vector<std::function<void(const KeyEvent&)>> hooks;
    KeyEvent event{vk, down, injected, 0};
    {
        std::lock_guard lock(mutex_);
        if (down) {
            keys_down_.insert(vk);
            note_key_pressed(vk);
        } else {
            keys_down_.erase(vk);
        }
        event.time = time.value_or(last_key_time_ + 1);
        last_key_time_ = std::max(last_key_time_, event.time);
        for (const auto& [id, hook] : hooks_) hooks.push_back(hook);
    }
    for (const auto& hook : hooks) hook(event);
}

void SimDesktop::key_down(int vk, bool injected, std::optional<std::uint32_t> time) {
    dispatch_key(vk, true, injected, time);
}
void SimDesktop::key_up(int vk, bool injected, std::optional<std::uint32_t> time) {
    dispatch_key(vk, false, injected, time);
}
void SimDesktop::key_press(int vk) {
    key_down(vk);
    key_up(vk);
}

std::optional<char32_t> SimDesktop::key_character(int vk) {
    // A US layout.
    if (vk >= '0' && vk <= '9') return static_cast<char32_t>(vk);
    if (vk >= 'A' && vk <= 'Z') return static_cast<char32_t>(vk - 'A' + 'a');
    if (vk == 0x20) return U' ';
    static const std::map<int, char32_t> oem = {{0xBA, U';'}, {0xBB, U'='}, {0xBC, U','}, {0xBD, U'-'},
                                                {0xBE, U'.'}, {0xBF, U'/'}, {0xC0, U'`'}, {0xDB, U'['},
                                                {0xDC, U'\\'}, {0xDD, U']'}, {0xDE, U'\''}};
    if (auto it = oem.find(vk); it != oem.end()) return it->second;
    return std::nullopt;
}

bool SimDesktop::is_key_down(int vk) {
    std::lock_guard lock(mutex_);
    return keys_down_.count(vk) > 0;
}

void SimDesktop::send_key_up(int vk) {
    record("key-up", std::to_string(vk));
    dispatch_key(vk, false, true, std::nullopt);
}

}  // namespace platform::sim
