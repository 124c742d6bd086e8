#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace ostrel {

// A ZIP archive opened for reading, through libzip.
class ZipArchive {
public:
    // Throws velmora::Error when the file cannot be opened as a ZIP archive (an empty file included).
    explicit ZipArchive(const std::filesystem::path& file);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::size_t member_count() const;
    // The member's name as UTF-8 (names without the UTF-8 flag are read as code page 437).
    std::string member_name(std::size_t index) const;
    // Writes one member below the folder at its path within the archive (see member_path.h): a
    // folder member becomes a folder, the folders a file needs are made, an existing file is
    // replaced. Throws velmora::Error with a one-line text when the member is refused (a
    // symbolic link, an unsafe name) or cannot be read or written; a file left half written is
    // removed.
    void extract(std::size_t index, const std::filesystem::path& folder) const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string name_;
};

}  // namespace ostrel
