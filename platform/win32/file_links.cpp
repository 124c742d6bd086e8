#include "platform/file_links.h"

#include <stdexcept>

#include "platform/win32/error.h"
#include "platform/win32/win.h"

namespace platform {
namespace {

// The attributes of the path itself: GetFileAttributesW does not follow a reparse point.
DWORD attributes_of(const std::filesystem::path& path) { return ::GetFileAttributesW(path.c_str()); }

std::string failure(const std::filesystem::path& path) {
    const std::string reason = win32::last_error_text();
    const auto name = path.u8string();
    return "cannot remove the link " + std::string(name.begin(), name.end()) + ": " + reason;
}

}  // namespace

bool is_link(const std::filesystem::path& path) {
    const DWORD attributes = attributes_of(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void remove_link(const std::filesystem::path& path) {
    const DWORD attributes = attributes_of(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) throw std::runtime_error(failure(path));
    // A link to a folder (a junction too) is removed as a folder, which takes the link and leaves
    // its target alone; a link to a file is deleted as a file.
    const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ::RemoveDirectoryW(path.c_str())
                                                                      : ::DeleteFileW(path.c_str());
    if (!removed) throw std::runtime_error(failure(path));
}

}  // namespace platform
