#include "common/zip_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/error.h"
#include "tests/support/raw_zip.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace velmora {
namespace {

using testing::RawZip;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing::ZipWriter;

std::string libzip_archive(const TempDir& dir) {
    ZipWriter()
        .folder("plugins/")
        .file("plugins/a.dll", std::string(70000, 'a'))
        .file("velmora.exe", "program bytes", true)
        .file("notes/read me.txt", "text")
        .write(dir / "made.zip");
    return read_file(dir / "made.zip");
}

// The fault as check_zip_archive reports it, or "" when the archive passes.
std::string fault_of(const TempDir& dir, const std::string& bytes) {
    write_file(dir / "archive", bytes);
    try {
        check_zip_archive(dir / "archive");
        return "";
    } catch (const Error& e) {
        return e.what();
    }
}

TEST(ZipCheck, ArchivesAsWritersMakeThemPass) {
    TempDir dir;
    const struct {
        const char* name;
        std::function<std::string()> bytes;
    } cases[] = {
        {"libzip, deflated, stored and folder members", [&] { return libzip_archive(dir); }},
        {"stored members with a comment",
         [] { return RawZip().member("a", "first").member("b/c", "second").bytes(false, "a comment"); }},
        {"ZIP64 records", [] { return RawZip().member("a", "first").member("b", "second").bytes(true); }},
        {"no members", [] { return RawZip().bytes(); }},
        {"a deflated member at deflate's best ratio",
         [] {
             RawZip zip;
             auto entry = zip.local("zeros", std::string(1000, 'x'), 8);
             entry.size = 1000 * 1032;
             return zip.central(entry).bytes();
         }},
    };
    for (const auto& c : cases) EXPECT_EQ(fault_of(dir, c.bytes()), "") << c.name;
}

TEST(ZipCheck, DamagedAndHostileLayoutsAreRefusedWithTheirFault) {
    TempDir dir;
    const struct {
        const char* name;
        std::function<std::string()> bytes;
        const char* fault;
    } cases[] = {
        {"an empty file", [] { return std::string(); }, "too short"},
        {"the first half of an archive",
         [&] {
             const auto whole = libzip_archive(dir);
             return whole.substr(0, whole.size() / 2);
         },
         "no end of central directory"},
        {"an HTML page", [] { return std::string("<html><body>Sign in to the network</body></html>\n"); },
         "no end of central directory"},
        {"bytes after the end record", [&] { return libzip_archive(dir) + "trailing"; },
         "no end of central directory"},
        {"sixteen entries on one member's data",
         [] {
             RawZip zip;
             const auto entry = zip.local("big", std::string(4096, 'z'));
             for (int i = 0; i < 16; ++i) zip.central(entry);
             return zip.bytes();
         },
         "overlap"},
        {"a member whose data holds another member's header",
         [] {
             RawZip inner;
             inner.member("inner", "inner data");
             RawZip zip;
             auto outer = zip.local("outer", inner.bytes().substr(0, inner.data_size()));
             zip.central(outer);
             auto nested = outer;
             nested.name = "inner";
             nested.local_offset = 30 + 5;  // where the outer member's data begins
             nested.compressed = nested.size = 10;
             return zip.central(nested).bytes();
         },
         "overlap"},
        {"an entry pointing past the data",
         [] {
             RawZip zip;
             auto entry = zip.local("a", "data");
             entry.local_offset = 1000;
             return zip.central(entry).bytes();
         },
         "lies outside the archive's data"},
        {"data running into the central directory",
         [] {
             RawZip zip;
             auto entry = zip.local("a", "data");
             entry.compressed = entry.size = 400;
             return zip.central(entry).bytes();
         },
         "claims more data than the archive holds"},
        {"a local header that names another file",
         [] {
             RawZip zip;
             auto entry = zip.local("a.txt", "data");
             entry.name = "b.txt";
             return zip.central(entry).bytes();
         },
         "disagrees with the central directory"},
        {"a stored member declaring more than its data",
         [] {
             RawZip zip;
             auto entry = zip.local("a", "data");
             entry.size = 1u << 30;
             return zip.central(entry).bytes();
         },
         "declares more than its data can hold"},
        {"a deflated member declaring more than deflate can give",
         [] {
             RawZip zip;
             auto entry = zip.local("a", std::string(1000, 'x'), 8);
             entry.size = 1000 * 1040;
             return zip.central(entry).bytes();
         },
         "declares more than its data can hold"},
        {"a central directory beyond the file",
         [] {
             auto bytes = RawZip().member("a", "data").bytes();
             bytes[bytes.size() - 6] = static_cast<char>(0x7f);  // the directory's offset
             return bytes;
         },
         "central directory lies outside the file"},
        {"more entries counted than the directory holds",
         [] {
             auto bytes = RawZip().member("a", "data").bytes();
             bytes[bytes.size() - 12] = 9;  // entries in all
             bytes[bytes.size() - 14] = 9;  // entries on this disk
             return bytes;
         },
         "central directory is cut short"},
        {"an archive of several disks",
         [] {
             auto bytes = RawZip().member("a", "data").bytes();
             bytes[bytes.size() - 18] = 1;  // this disk's number
             return bytes;
         },
         "several disks"},
        {"ZIP64 records whose entry points past the data",
         [] {
             RawZip zip;
             auto entry = zip.local("a", "data");
             entry.local_offset = 1ull << 40;
             return zip.central(entry).bytes(true);
         },
         "lies outside the archive's data"},
    };
    for (const auto& c : cases) {
        const std::string fault = fault_of(dir, c.bytes());
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
        EXPECT_NE(fault.find("is not a consistent ZIP archive"), std::string::npos) << c.name;
    }
}

TEST(ZipCheck, AMissingFileIsAFaultNamingIt) {
    TempDir dir;
    try {
        check_zip_archive(dir / "café" / "velmora_app");
        FAIL() << "a missing file passed";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("café/velmora_app"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("cannot be opened"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace velmora
