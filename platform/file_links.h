#pragma once

#include <filesystem>

namespace platform {

// Links in the file system (symbolic links, and on Windows every reparse point such as a
// junction), which std::filesystem cannot see on every system: code that deletes a tree must
// remove a link itself and never walk through it.

// True when the path itself is a link, dangling or not; false when nothing is there.
bool is_link(const std::filesystem::path& path);
// Removes the link itself, never what it points to; throws std::runtime_error.
void remove_link(const std::filesystem::path& path);

}  // namespace platform
