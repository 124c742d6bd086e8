#pragma once

#include <cstddef>
#include <set>
#include <vector>

#include "menu/hotkey_string.h"

namespace velmora {

// Decides which hot-key entries a key event fires. Plain logic: the listener feeds it normalized
// keys on its own thread.
class HotkeyMatcher {
public:
    struct Entry {
        KeyCombination keys;
        std::size_t index = 0;  // handed back when the entry fires
    };

    explicit HotkeyMatcher(std::vector<Entry> entries);

    // The indices of the entries that fire, in table order. An entry fires when its last key goes
    // down while its other keys are held, once per press; other held keys do not matter.
    std::vector<std::size_t> on_key(const NormalizedKey& key, bool down);

private:
    struct State {
        Entry entry;
        std::set<NormalizedKey> held;  // the entry's own keys that are down
    };
    std::vector<State> states_;
};

}  // namespace velmora
