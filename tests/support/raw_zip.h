#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing {

// Writes ZIP archives record by record, so that a test can make the layouts no ZIP writer
// would: entries that share bytes, sizes that claim too much, ZIP64 records, damaged headers.
// Member data is written as given (a "deflated" member's bytes are never inflated by the check).
class RawZip {
public:
    struct Central {
        std::string name;
        std::uint16_t method = 0;
        std::uint64_t compressed = 0;
        std::uint64_t size = 0;
        std::uint64_t local_offset = 0;
    };

    // A local header and its data; gives the central entry that points at it, which the test
    // may change before adding it with `central`.
    Central local(const std::string& name, const std::string& data, std::uint16_t method = 0) {
        Central entry{name, method, data.size(), data.size(), body_.size()};
        put(body_, 0x04034b50, 4);
        put(body_, 20, 2);  // version needed
        put(body_, 0, 2);   // flags
        put(body_, method, 2);
        put(body_, 0, 4);  // time and date
        put(body_, 0, 4);  // checksum, never looked at here
        put(body_, data.size(), 4);
        put(body_, data.size(), 4);
        put(body_, name.size(), 2);
        put(body_, 0, 2);
        body_ += name;
        body_ += data;
        return entry;
    }

    // A member whose central entry matches its local header.
    RawZip& member(const std::string& name, const std::string& data, std::uint16_t method = 0) {
        return central(local(name, data, method));
    }

    RawZip& central(const Central& entry) {
        centrals_.push_back(entry);
        return *this;
    }

    // Raw bytes at the current end of the data, before the central directory.
    RawZip& raw(const std::string& bytes) {
        body_ += bytes;
        return *this;
    }

    std::size_t data_size() const { return body_.size(); }

    // The whole archive; with zip64 the central entries carry their sizes and offsets in ZIP64
    // fields and the end record points at a ZIP64 end record.
    std::string bytes(bool zip64 = false, const std::string& comment = "") const {
        std::string out = body_;
        const std::uint64_t directory_offset = out.size();
        for (const auto& e : centrals_) {
            std::string extra;
            if (zip64) {
                put(extra, 0x0001, 2);
                put(extra, 24, 2);
                put(extra, e.size, 8);
                put(extra, e.compressed, 8);
                put(extra, e.local_offset, 8);
            }
            put(out, 0x02014b50, 4);
            put(out, 45, 2);
            put(out, 45, 2);
            put(out, 0, 2);
            put(out, e.method, 2);
            put(out, 0, 4);
            put(out, 0, 4);
            put(out, zip64 ? 0xffffffff : e.compressed, 4);
            put(out, zip64 ? 0xffffffff : e.size, 4);
            put(out, e.name.size(), 2);
            put(out, extra.size(), 2);
            put(out, 0, 2);  // comment
            put(out, 0, 2);  // disk
            put(out, 0, 2);
            put(out, 0, 4);
            put(out, zip64 ? 0xffffffff : e.local_offset, 4);
            out += e.name;
            out += extra;
        }
        const std::uint64_t directory_size = out.size() - directory_offset;
        if (zip64) {
            const std::uint64_t record = out.size();
            put(out, 0x06064b50, 4);
            put(out, 44, 8);
            put(out, 45, 2);
            put(out, 45, 2);
            put(out, 0, 4);
            put(out, 0, 4);
            put(out, centrals_.size(), 8);
            put(out, centrals_.size(), 8);
            put(out, directory_size, 8);
            put(out, directory_offset, 8);
            put(out, 0x07064b50, 4);
            put(out, 0, 4);
            put(out, record, 8);
            put(out, 1, 4);
        }
        put(out, 0x06054b50, 4);
        put(out, 0, 2);
        put(out, 0, 2);
        put(out, zip64 ? 0xffff : centrals_.size(), 2);
        put(out, zip64 ? 0xffff : centrals_.size(), 2);
        put(out, zip64 ? 0xffffffff : directory_size, 4);
        put(out, zip64 ? 0xffffffff : directory_offset, 4);
        put(out, comment.size(), 2);
        out += comment;
        return out;
    }

private:
    static void put(std::string& out, std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    }

    std::string body_;
    std::vector<Central> centrals_;
};

}  // namespace velmora::testing
