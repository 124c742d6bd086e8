#include <gtest/gtest.h>

#include "common/log.h"

namespace {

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

}  // namespace
