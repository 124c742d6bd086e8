#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "common/error.h"

namespace ostrel {

// A write that failed for want of space (the disk or the user's quota is full): every later
// member would fail the same way, so the extraction ends.
class NoSpaceLeft : public velmora::Error {
public:
    using velmora::Error::Error;
};

// A ZIP archive opened for reading, through libzip.
class ZipArchive {
public:
    // Throws velmora::Error when the file cannot be opened as a ZIP archive (an empty file included)
    // or its layout is not consistent (see common/zip_check.h): such an archive is refused before
    // anything of it is extracted.
    explicit ZipArchive(const std::filesystem::path& file);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::size_t member_count() const;
    // The member's name as UTF-8 (names without the UTF-8 flag are read as code page 437).
    std::string member_name(std::size_t index) const;
    // Writes one member below the folder at its path within the archive (see member_path.h): a
    // folder member becomes a folder, the folders a file needs are made, an existing file is
    // replaced. Throws velmora::Error with a one-line text: MemberRefused when the member is
    // refused for what it is (a symbolic link, an unsafe name, an encryption or compression
    // method the reader lacks), NoSpaceLeft when a write fails for want of space, a plain
    // velmora::Error when it cannot be read or written otherwise. A file left half written is
    // removed.
    void extract(std::size_t index, const std::filesystem::path& folder) const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string name_;
};

}  // namespace ostrel
