#include "installer/zip_archive.h"

#include <zip.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "common/error.h"
#include "common/utf8.h"
#include "common/zip_check.h"
#include "installer/arguments.h"
#include "installer/member_path.h"

namespace ostrel {
namespace {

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

bool is_want_of_space(const std::error_code& error) {
#ifdef EDQUOT
    if (error == std::error_code(EDQUOT, std::generic_category())) return true;
#endif
    return error == std::errc::no_space_on_device || error == std::errc::file_too_large;
}

// A failed write: for want of space, or otherwise.
[[noreturn]] void throw_write_error(const std::string& reason, const std::error_code& error) {
    if (is_want_of_space(error)) throw NoSpaceLeft(reason);
    throw velmora::Error(reason);
}

std::error_code errno_code(int error_number) { return {error_number, std::generic_category()}; }

// What the reader refuses in the member's own header; another try reads the same header.
bool is_refused_by_the_reader(int libzip_code) {
    return libzip_code == ZIP_ER_COMPNOTSUPP || libzip_code == ZIP_ER_ENCRNOTSUPP ||
           libzip_code == ZIP_ER_NOPASSWD || libzip_code == ZIP_ER_WRONGPASSWD;
}

}  // namespace

struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    ~Handle() {
        if (archive != nullptr) zip_discard(archive);
    }
};

ZipArchive::ZipArchive(const std::filesystem::path& file)
    : handle_(std::make_unique<Handle>()), name_(velmora::utf8_from_path(file)) {
    // libzip takes an empty file for an empty archive; it is a damaged download.
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec)
        throw velmora::Error("cannot open " + name_ + " as a ZIP archive: the file is empty");
    int code = 0;
    // On Windows libzip turns the name from UTF-8 into UTF-16 and opens the file by that name,
    // so folders named outside the ANSI code page work.
    handle_->archive = zip_open(name_.c_str(), ZIP_RDONLY, &code);
    if (handle_->archive == nullptr)
        throw velmora::Error("cannot open " + name_ + " as a ZIP archive: " + libzip_error_text(code));
    // libzip reads the members where the central directory points: entries that share bytes, or
    // claim more than the file holds, would write far more than the archive's size.
    velmora::check_zip_archive(file);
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
        throw MemberRefused("refused member " + in_quotes(name) + ": it is a symbolic link");

    const MemberPath member = member_path(name);
    std::filesystem::path target = folder;
    for (const auto& step : member.steps) target /= velmora::path_from_utf8(step);

    const auto make_folder = [](const std::filesystem::path& made) {
        std::error_code ec;
        std::filesystem::create_directories(made, ec);
        if (ec)
            throw_write_error(
                "cannot create the folder " + in_quotes(velmora::utf8_from_path(made)) + ": " + ec.message(),
                ec);
    };
    if (member.folder) {
        make_folder(target);
        return;
    }
    make_folder(target.parent_path());

    std::unique_ptr<zip_file_t, ZipFileCloser> input(zip_fopen_index(handle_->archive, index, 0));
    if (!input) {
        const std::string reason = zip_strerror(handle_->archive);
        if (is_refused_by_the_reader(zip_error_code_zip(zip_get_error(handle_->archive))))
            throw MemberRefused("refused member " + in_quotes(name) + ": " + reason);
        throw velmora::Error("cannot read member " + in_quotes(name) + ": " + reason);
    }
    errno = 0;
    std::ofstream output(target, std::ios::binary | std::ios::trunc);
    if (!output) {
        const int error_number = errno;
        throw_write_error("cannot write " + in_quotes(velmora::utf8_from_path(target)) + ": " +
                              (error_number != 0 ? std::strerror(error_number) : "the file cannot be opened"),
                          errno_code(error_number));
    }
    const auto fail = [&](const std::string& reason, const std::error_code& error) {
        output.close();
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        throw_write_error(reason, error);
    };
    const auto write_failed = [&] {
        const int error_number = errno;
        fail(
            "cannot write " + in_quotes(velmora::utf8_from_path(target)) + ": " + std::strerror(error_number),
            errno_code(error_number));
    };
    std::array<char, 65536> buffer;
    while (true) {
        // The checksum is tested when the last byte has been read: a damaged member fails here.
        const zip_int64_t got = zip_fread(input.get(), buffer.data(), buffer.size());
        if (got < 0)
            fail("cannot read member " + in_quotes(name) + ": " + zip_file_strerror(input.get()), {});
        if (got == 0) break;
        errno = 0;
        if (!output.write(buffer.data(), static_cast<std::streamsize>(got))) write_failed();
    }
    errno = 0;
    output.close();
    if (!output) write_failed();
}

}  // namespace ostrel
