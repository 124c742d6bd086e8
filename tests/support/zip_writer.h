#pragma once

#include <zip.h>

#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace velmora::testing {

// Makes real ZIP archives through libzip's writer.
class ZipWriter {
public:
    // A file member; stored uncompressed when asked, so that its bytes can be found in the archive.
    ZipWriter& file(const std::string& name, const std::string& content, bool stored = false) {
        contents_.push_back(content);
        members_.push_back({name, &contents_.back(), stored, false, false});
        return *this;
    }
    ZipWriter& folder(const std::string& name) {
        members_.push_back({name, nullptr, false, true, false});
        return *this;
    }
    // A symbolic link as Unix zip tools write it: the target as content, the link type in the
    // external attributes.
    ZipWriter& symlink(const std::string& name, const std::string& target) {
        contents_.push_back(target);
        members_.push_back({name, &contents_.back(), true, false, true});
        return *this;
    }

    void write(const std::filesystem::path& file) const {
        int code = 0;
        zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (archive == nullptr) throw std::runtime_error("cannot create " + file.string());
        for (const auto& m : members_) {
            zip_int64_t index = -1;
            if (m.folder) {
                index = zip_dir_add(archive, m.name.c_str(), ZIP_FL_ENC_UTF_8);
            } else {
                zip_source_t* source = zip_source_buffer(archive, m.content->data(), m.content->size(), 0);
                index = zip_file_add(archive, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
                if (index < 0) zip_source_free(source);
            }
            if (index < 0) {
                const std::string reason = zip_strerror(archive);
                zip_discard(archive);
                throw std::runtime_error("cannot add " + m.name + ": " + reason);
            }
            if (m.stored)
                zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
            if (m.link)
                zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(0120777) << 16);
        }
        if (zip_close(archive) != 0) {
            const std::string reason = zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error("cannot write " + file.string() + ": " + reason);
        }
    }

private:
    struct Member {
        std::string name;
        const std::string* content;
        bool stored;
        bool folder;
        bool link;
    };
    std::deque<std::string> contents_;
    std::deque<Member> members_;
};

// Damages a stored member by changing one byte of its content inside the archive, so that its
// checksum no longer matches.
inline void damage_member_content(const std::filesystem::path& archive, const std::string& content) {
    std::string bytes = read_file(archive);
    const auto at = bytes.find(content);
    if (at == std::string::npos) throw std::runtime_error("content not found in " + archive.string());
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    write_file(archive, bytes);
}

}  // namespace velmora::testing
