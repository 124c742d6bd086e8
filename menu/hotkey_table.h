#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

using HotkeyCallback = std::function<void()>;
using HotkeyEntries = std::vector<std::pair<std::string, HotkeyCallback>>;

// The global hot-key table: key-combination strings, compared exactly (letter case included), to
// callbacks, in the order the strings were first entered. Written on the main thread only.
class HotkeyTable {
public:
    // Enters the callback under the string; a string already present keeps its place and gets
    // the new callback.
    void bind(const std::string& key_string, HotkeyCallback callback);

    // Replaces the whole content by the entries, bound one after another.
    void reset_to(const HotkeyEntries& entries);
    void clear();

    bool contains(const std::string& key_string) const;
    // The callback under the string, or nullptr.
    const HotkeyCallback* find(const std::string& key_string) const;
    std::size_t size() const { return entries_.size(); }

    // A copy of the entries in table order, for a listener to keep.
    HotkeyEntries snapshot() const { return entries_; }

private:
    HotkeyEntries entries_;
};

}  // namespace velmora
