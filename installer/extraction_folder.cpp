#include "installer/extraction_folder.h"

#include <vector>

#include "common/error.h"
#include "common/utf8.h"
#include "platform/file_links.h"

namespace ostrel {
namespace {

void remove_contents(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) entries.push_back(entry.path());
    for (const auto& entry : entries) {
        if (platform::is_link(entry)) {
            platform::remove_link(entry);
        } else if (std::filesystem::is_directory(entry)) {
            remove_contents(entry);
            std::filesystem::remove(entry);
        } else {
            std::filesystem::remove(entry);
        }
    }
}

}  // namespace

void empty_extraction_folder(const std::filesystem::path& folder) {
    if (platform::is_link(folder))
        throw velmora::Error("the extraction folder " + velmora::utf8_from_path(folder) +
                             " is a link; it is not used");
    std::error_code ec;
    const auto status = std::filesystem::status(folder, ec);
    if (status.type() == std::filesystem::file_type::not_found) return;
    if (status.type() != std::filesystem::file_type::directory)
        throw velmora::Error("the extraction folder " + velmora::utf8_from_path(folder) + " is not a folder");
    try {
        remove_contents(folder);
    } catch (const std::exception& e) {
        throw velmora::Error("cannot empty the extraction folder " + velmora::utf8_from_path(folder) + ": " +
                             e.what());
    }
}

}  // namespace ostrel
