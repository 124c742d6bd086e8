#include "installer/zip_archive.h"

#include <zip.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "common/error.h"
#include "installer/arguments.h"
#include "installer/member_path.h"

namespace ostrel {
namespace {

std::string utf8_of(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path path_of(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string libzip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// The Unix file type kept in a member's external attributes.
constexpr zip_uint32_t unix_type_mask = 0170000;
constexpr zip_uint32_t unix_symbolic_link = 0120000;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    ~Handle() {
        if (archive != nullptr) zip_discard(archive);
    }
};

ZipArchive::ZipArchive(const std::filesystem::path& file)
    : handle_(std::make_unique<Handle>()), name_(utf8_of(file)) {
    // libzip takes an empty file for an empty archive; it is a damaged download.
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec)
        throw velmora::Error("cannot open " + name_ + " as a ZIP archive: the file is empty");
    int code = 0;
    // On Windows libzip reads the file name as UTF-8.
    handle_->archive = zip_open(name_.c_str(), ZIP_RDONLY, &code);
    if (handle_->archive == nullptr)
        throw velmora::Error("cannot open " + name_ + " as a ZIP archive: " + libzip_error_text(code));
}

ZipArchive::~ZipArchive() = default;

std::size_t ZipArchive::member_count() const {
    const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
    if (count < 0) throw velmora::Error("cannot read the members of " + name_);
    return static_cast<std::size_t>(count);
}

std::string ZipArchive::member_name(std::size_t index) const {
    const char* name = zip_get_name(handle_->archive, index, ZIP_FL_ENC_GUESS);
    if (name == nullptr)
        throw velmora::Error("cannot read the name of member " + std::to_string(index) + " of " + name_ +
                             ": " + zip_strerror(handle_->archive));
    return name;
}

void ZipArchive::extract(std::size_t index, const std::filesystem::path& folder) const {
    const std::string name = member_name(index);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(handle_->archive, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX && ((attributes >> 16) & unix_type_mask) == unix_symbolic_link)
        throw velmora::Error("refused member " + in_quotes(name) + ": it is a symbolic link");

    const MemberPath member = member_path(name);
    std::filesystem::path target = folder;
    for (const auto& step : member.steps) target /= path_of(step);

    std::error_code ec;
    if (member.folder) {
        std::filesystem::create_directories(target, ec);
        if (ec)
            throw velmora::Error("cannot create the folder " + in_quotes(utf8_of(target)) + ": " +
                                 ec.message());
        return;
    }
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec)
        throw velmora::Error("cannot create the folder " + in_quotes(utf8_of(target.parent_path())) + ": " +
                             ec.message());

    std::unique_ptr<zip_file_t, ZipFileCloser> input(zip_fopen_index(handle_->archive, index, 0));
    if (!input)
        throw velmora::Error("cannot read member " + in_quotes(name) + ": " + zip_strerror(handle_->archive));
    errno = 0;
    std::ofstream output(target, std::ios::binary | std::ios::trunc);
    if (!output)
        throw velmora::Error("cannot write " + in_quotes(utf8_of(target)) + ": " +
                             (errno != 0 ? std::strerror(errno) : "the file cannot be opened"));
    const auto fail = [&](const std::string& reason) {
        output.close();
        std::filesystem::remove(target, ec);
        throw velmora::Error(reason);
    };
    std::array<char, 65536> buffer;
    while (true) {
        // The checksum is tested when the last byte has been read: a damaged member fails here.
        const zip_int64_t got = zip_fread(input.get(), buffer.data(), buffer.size());
        if (got < 0) fail("cannot read member " + in_quotes(name) + ": " + zip_file_strerror(input.get()));
        if (got == 0) break;
        if (!output.write(buffer.data(), static_cast<std::streamsize>(got)))
            fail("cannot write " + in_quotes(utf8_of(target)) + ": " + std::strerror(errno));
    }
    output.close();
    if (!output) fail("cannot write " + in_quotes(utf8_of(target)) + ": " + std::strerror(errno));
}

}  // namespace ostrel
