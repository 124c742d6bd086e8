#include "platform/file_links.h"

namespace platform {

bool is_link(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

void remove_link(const std::filesystem::path& path) {
    // remove() takes the link itself here.
    std::filesystem::remove(path);
}

}  // namespace platform
