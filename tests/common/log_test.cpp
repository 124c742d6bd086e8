#include "common/log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "common/error.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing::read_file;
using velmora::testing::write_file;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LogRecord, HasLevelMessageAndMillisecondTime) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 1;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 7;
    EXPECT_EQ(velmora::log::format_record("INFO", "Initializing", t, 42),
              "INFO: Initializing. 2024-05-01 13:45:07,042");
    EXPECT_EQ(velmora::log::format_record("ERROR", "x", t, 999), "ERROR: x. 2024-05-01 13:45:07,999");
}

// The programs open their logs by absolute path; the folder may be named in any script.
TEST(LogFile, AppendsFlushedRecordsInFoldersNamedOutsideAscii) {
    velmora::testing::TempDir root;
    for (const char* name : {"caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC"}) {
        SCOPED_TRACE(name);
        const fs::path folder = root.path() / fs::path(std::u8string(reinterpret_cast<const char8_t*>(name)));
        fs::create_directories(folder);
        const fs::path file = folder / "Ostrel.log";
        write_file(file, "earlier run\n");

        velmora::log::open(file);
        velmora::log::info("first");
        // Readable at once: the installer ends Velmora by force, so nothing may wait in a buffer.
        EXPECT_EQ(lines_of(read_file(file)).size(), 2u);
        velmora::log::error("second", std::make_exception_ptr(velmora::Error("why")));
        velmora::log::close();

        const auto lines = lines_of(read_file(file));
        ASSERT_GE(lines.size(), 4u) << read_file(file);
        EXPECT_EQ(lines[0], "earlier run");
        EXPECT_EQ(lines[1].rfind("INFO: first. ", 0), 0u);
        EXPECT_EQ(lines[2].rfind("ERROR: second. ", 0), 0u);
        EXPECT_NE(read_file(file).find("why"), std::string::npos);
    }
}

}  // namespace
