#include "menu/hotkey_table.h"

#include <algorithm>

namespace velmora {

void HotkeyTable::bind(const std::string& key_string, HotkeyCallback callback) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return entry.first == key_string; });
    if (found != entries_.end())
        found->second = std::move(callback);
    else
        entries_.emplace_back(key_string, std::move(callback));
}

void HotkeyTable::reset_to(const HotkeyEntries& entries) {
    entries_.clear();
    for (const auto& [key_string, callback] : entries) bind(key_string, callback);
}

void HotkeyTable::clear() { entries_.clear(); }

bool HotkeyTable::contains(const std::string& key_string) const { return find(key_string) != nullptr; }

const HotkeyCallback* HotkeyTable::find(const std::string& key_string) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return entry.first == key_string; });
    return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace velmora
