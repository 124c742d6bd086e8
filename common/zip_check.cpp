#include "common/zip_check.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/utf8.h"

namespace velmora {
namespace {

constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t local_signature = 0x04034b50;

constexpr std::size_t end_size = 22;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t zip64_end_size = 56;
constexpr std::size_t central_size = 46;
constexpr std::size_t local_size = 30;
constexpr std::size_t longest_comment = 0xffff;

constexpr std::uint16_t method_stored = 0;
constexpr std::uint16_t method_deflated = 8;
// Deflate's best ratio is a little over 1032 to 1; a deflated entry that declares more cannot
// be what its data gives.
constexpr std::uint64_t deflate_max_ratio = 1033;

class Fault : public Error {
public:
    using Error::Error;
};

std::uint64_t little_endian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Reads fixed-size records at offsets of a file whose size is known.
class Reader {
public:
    explicit Reader(const std::filesystem::path& file) : in_(file, std::ios::binary) {
        if (!in_) throw Fault("the file cannot be opened");
        in_.seekg(0, std::ios::end);
        const auto end = in_.tellg();
        if (end < 0) throw Fault("the file's size cannot be read");
        size_ = static_cast<std::uint64_t>(end);
    }

    std::uint64_t size() const { return size_; }

    std::vector<unsigned char> read(std::uint64_t offset, std::uint64_t count) {
        if (offset > size_ || count > size_ - offset) throw Fault("a record runs past the end of the file");
        std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        if (count != 0 &&
            !in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count)))
            throw Fault("the file cannot be read");
        return bytes;
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// A view of a record's bytes read field by field, refusing to run past its end.
class Fields {
public:
    Fields(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::uint64_t take(int count) {
        if (static_cast<std::size_t>(count) > size_ - at_) throw Fault("a record is cut short");
        const auto value = little_endian(bytes_ + at_, count);
        at_ += static_cast<std::size_t>(count);
        return value;
    }
    // The next `count` bytes as a view of their own, moving past them.
    Fields part(std::size_t count) {
        if (count > size_ - at_) throw Fault("a record is cut short");
        Fields inner(bytes_ + at_, count);
        at_ += count;
        return inner;
    }
    std::size_t remaining() const { return size_ - at_; }

private:
    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
    std::uint64_t end_of_data = 0;  // where the central directory or the records after it begin
};

struct Entry {
    std::string name;
    std::uint16_t method = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t local_offset = 0;
    std::uint64_t data_end = 0;
};

// The last end record whose comment reaches exactly to the end of the file.
std::uint64_t find_end_record(Reader& reader) {
    if (reader.size() < end_size) throw Fault("the file is too short to be one");
    const std::uint64_t window = std::min<std::uint64_t>(reader.size(), end_size + longest_comment);
    const std::uint64_t start = reader.size() - window;
    const auto tail = reader.read(start, window);
    for (std::size_t at = tail.size() - end_size + 1; at-- > 0;) {
        if (little_endian(&tail[at], 4) != end_signature) continue;
        const std::uint64_t comment = little_endian(&tail[at + 20], 2);
        if (at + end_size + comment == tail.size()) return start + at;
    }
    throw Fault("it has no end of central directory record");
}

Directory read_zip64_directory(Reader& reader, std::uint64_t end_record) {
    if (end_record < zip64_locator_size) throw Fault("its ZIP64 locator is missing");
    const auto locator = reader.read(end_record - zip64_locator_size, zip64_locator_size);
    if (little_endian(&locator[0], 4) != zip64_locator_signature) throw Fault("its ZIP64 locator is missing");
    if (little_endian(&locator[4], 4) != 0 || little_endian(&locator[16], 4) > 1)
        throw Fault("it spans several disks");
    const std::uint64_t record = little_endian(&locator[8], 8);
    if (record > end_record - zip64_locator_size || end_record - zip64_locator_size - record < zip64_end_size)
        throw Fault("its ZIP64 end record lies outside the file");
    const auto bytes = reader.read(record, zip64_end_size);
    if (little_endian(&bytes[0], 4) != zip64_end_signature) throw Fault("its ZIP64 end record is missing");
    if (little_endian(&bytes[16], 4) != 0 || little_endian(&bytes[20], 4) != 0)
        throw Fault("it spans several disks");
    Directory directory;
    directory.entries = little_endian(&bytes[32], 8);
    if (little_endian(&bytes[24], 8) != directory.entries) throw Fault("it spans several disks");
    directory.size = little_endian(&bytes[40], 8);
    directory.offset = little_endian(&bytes[48], 8);
    directory.end_of_data = record;
    return directory;
}

Directory read_directory(Reader& reader) {
    const std::uint64_t end_record = find_end_record(reader);
    const auto bytes = reader.read(end_record, end_size);
    const auto disk = little_endian(&bytes[4], 2);
    const auto directory_disk = little_endian(&bytes[6], 2);
    const auto disk_entries = little_endian(&bytes[8], 2);
    Directory directory;
    directory.entries = little_endian(&bytes[10], 2);
    directory.size = little_endian(&bytes[12], 4);
    directory.offset = little_endian(&bytes[16], 4);
    directory.end_of_data = end_record;
    if (directory.entries == 0xffff || directory.size == 0xffffffff || directory.offset == 0xffffffff)
        directory = read_zip64_directory(reader, end_record);
    else if (disk != 0 || directory_disk != 0 || disk_entries != directory.entries)
        throw Fault("it spans several disks");
    if (directory.offset > directory.end_of_data || directory.size > directory.end_of_data - directory.offset)
        throw Fault("its central directory lies outside the file");
    // Every entry takes at least its fixed part.
    if (directory.entries > directory.size / central_size) throw Fault("its central directory is cut short");
    return directory;
}

// The ZIP64 extra field of a central header: each value present only where the header's own
// field is saturated. Other fields, and padding after the last one, are passed over.
void apply_zip64(Fields extra, Entry& entry, bool size_saturated, bool compressed_saturated,
                 bool offset_saturated) {
    while (extra.remaining() >= 4) {
        const auto id = extra.take(2);
        const auto length = static_cast<std::size_t>(extra.take(2));
        if (length > extra.remaining()) return;
        Fields field = extra.part(length);
        if (id != 0x0001) continue;
        if (size_saturated) entry.size = field.take(8);
        if (compressed_saturated) entry.compressed = field.take(8);
        if (offset_saturated) entry.local_offset = field.take(8);
        return;
    }
}

std::vector<Entry> read_entries(Reader& reader, const Directory& directory) {
    const auto bytes = reader.read(directory.offset, directory.size);
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(directory.entries));
    std::size_t at = 0;
    for (std::uint64_t n = 0; n < directory.entries; ++n) {
        if (bytes.size() - at < central_size) throw Fault("its central directory is cut short");
        const unsigned char* record = &bytes[at];
        if (little_endian(record, 4) != central_signature) throw Fault("its central directory is damaged");
        Entry entry;
        entry.method = static_cast<std::uint16_t>(little_endian(record + 10, 2));
        entry.compressed = little_endian(record + 20, 4);
        entry.size = little_endian(record + 24, 4);
        const auto name_length = static_cast<std::size_t>(little_endian(record + 28, 2));
        const auto extra_length = static_cast<std::size_t>(little_endian(record + 30, 2));
        const auto comment_length = static_cast<std::size_t>(little_endian(record + 32, 2));
        const auto disk = little_endian(record + 34, 2);
        entry.local_offset = little_endian(record + 42, 4);
        const std::size_t variable = name_length + extra_length + comment_length;
        if (bytes.size() - at - central_size < variable) throw Fault("its central directory is cut short");
        entry.name.assign(reinterpret_cast<const char*>(record + central_size), name_length);
        apply_zip64(Fields(record + central_size + name_length, extra_length), entry,
                    entry.size == 0xffffffff, entry.compressed == 0xffffffff,
                    entry.local_offset == 0xffffffff);
        if (disk != 0 && disk != 0xffff) throw Fault("it spans several disks");
        entries.push_back(std::move(entry));
        at += central_size + variable;
    }
    if (at != bytes.size()) throw Fault("its central directory holds more than its entries");
    return entries;
}

// Reads the entry's local header, which must agree with the central one, and sets where its
// data ends.
void locate_data(Reader& reader, Entry& entry, std::uint64_t end_of_data) {
    if (entry.local_offset > end_of_data || end_of_data - entry.local_offset < local_size)
        throw Fault("the entry \"" + entry.name + "\" lies outside the archive's data");
    const auto header = reader.read(entry.local_offset, local_size);
    if (little_endian(&header[0], 4) != local_signature)
        throw Fault("the entry \"" + entry.name + "\" has no local header");
    const auto method = little_endian(&header[8], 2);
    const auto name_length = little_endian(&header[26], 2);
    const auto extra_length = little_endian(&header[28], 2);
    const std::uint64_t data = entry.local_offset + local_size + name_length + extra_length;
    if (data > end_of_data) throw Fault("the entry \"" + entry.name + "\" lies outside the archive's data");
    const auto name = reader.read(entry.local_offset + local_size, name_length);
    if (method != entry.method || name.size() != entry.name.size() ||
        !std::equal(name.begin(), name.end(), entry.name.begin(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }))
        throw Fault("the local header of \"" + entry.name + "\" disagrees with the central directory");
    if (entry.compressed > end_of_data - data)
        throw Fault("the entry \"" + entry.name + "\" claims more data than the archive holds");
    entry.data_end = data + entry.compressed;
}

void check_declared_size(const Entry& entry) {
    const bool impossible =
        (entry.method == method_stored && entry.size != entry.compressed) ||
        (entry.method == method_deflated && entry.size / deflate_max_ratio > entry.compressed);
    if (impossible) throw Fault("the entry \"" + entry.name + "\" declares more than its data can hold");
}

}  // namespace

void check_zip_archive(const std::filesystem::path& file) {
    try {
        Reader reader(file);
        const Directory directory = read_directory(reader);
        std::vector<Entry> entries = read_entries(reader, directory);
        for (auto& entry : entries) {
            locate_data(reader, entry, directory.offset);
            check_declared_size(entry);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.local_offset < b.local_offset; });
        for (std::size_t i = 1; i < entries.size(); ++i)
            if (entries[i].local_offset < entries[i - 1].data_end)
                throw Fault("the entries \"" + entries[i - 1].name + "\" and \"" + entries[i].name +
                            "\" overlap");
    } catch (const Fault& fault) {
        throw Error(utf8_from_path(file) + " is not a consistent ZIP archive: " + fault.what());
    }
}

}  // namespace velmora
