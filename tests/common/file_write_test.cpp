#include "common/file_write.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/error.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::read_file;
using testing::TempDir;

std::size_t files_in(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(WriteFileWhole, CreatesOrReplacesTheFileAndLeavesNothingElse) {
    TempDir dir;
    write_file_whole(dir / "a.txt", "first");
    EXPECT_EQ(read_file(dir / "a.txt"), "first");
    write_file_whole(dir / "a.txt", std::string("second\0with a NUL", 17));
    EXPECT_EQ(read_file(dir / "a.txt"), std::string("second\0with a NUL", 17));
    write_file_whole(dir / "a.txt", "");
    EXPECT_EQ(read_file(dir / "a.txt"), "");
    EXPECT_EQ(files_in(dir.path()), 1u);
}

TEST(WriteFileWhole, AWriteThatFailsMidwayLeavesTheEarlierFileOrNone) {
    TempDir dir;
    const auto fail_midway = [](std::ostream& out) {
        out << "half of the";
        out.flush();
        throw std::runtime_error("interrupted");
    };
    EXPECT_THROW(write_file_whole(dir / "new.json", fail_midway), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.json"));

    write_file_whole(dir / "old.json", "{\"complete\": 1}");
    EXPECT_THROW(write_file_whole(dir / "old.json", fail_midway), std::runtime_error);
    EXPECT_EQ(read_file(dir / "old.json"), "{\"complete\": 1}");
    EXPECT_EQ(files_in(dir.path()), 1u);
}

TEST(WriteFileWhole, AMissingFolderIsAnError) {
    TempDir dir;
    EXPECT_THROW(write_file_whole(dir / "no-such-folder" / "a.txt", "text"), Error);
    EXPECT_EQ(files_in(dir.path()), 0u);
}

TEST(WriteFileWhole, AReaderFindsTheEarlierOrTheNewContentNeverAPart) {
    TempDir dir;
    const std::string a(256 * 1024, 'a');
    const std::string b(256 * 1024, 'b');
    write_file_whole(dir / "shared.bin", a);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const std::string seen = read_file(dir / "shared.bin");
            if (seen != a && seen != b) ++torn;
        }
    });
    for (int i = 0; i < 200; ++i) write_file_whole(dir / "shared.bin", i % 2 ? a : b);
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace velmora
