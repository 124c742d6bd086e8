#include "menu/hotkey_matcher.h"

#include <algorithm>

namespace velmora {

HotkeyMatcher::HotkeyMatcher(std::vector<Entry> entries) {
    states_.reserve(entries.size());
    for (auto& entry : entries) states_.push_back(State{std::move(entry), {}});
}

std::vector<std::size_t> HotkeyMatcher::on_key(const NormalizedKey& key, bool down) {
    std::vector<std::size_t> fired;
    for (auto& state : states_) {
        if (!down) {
            state.held.erase(key);
            continue;
        }
        const auto& keys = state.entry.keys;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
        // Auto-repeat sends presses of a key that is already down: they must not fire again.
        if (!state.held.insert(key).second) continue;
        if (state.held.size() == keys.size()) fired.push_back(state.entry.index);
    }
    return fired;
}

}  // namespace velmora
