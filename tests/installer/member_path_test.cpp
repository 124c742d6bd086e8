// Where ZIP members land below "tmp", and the names refused on the way.
#include "installer/member_path.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace ostrel {
namespace {

std::string joined(const MemberPath& path) {
    std::string out;
    for (const auto& step : path.steps) out += (out.empty() ? "" : "/") + step;
    return out + (path.folder ? "/" : "");
}

TEST(MemberPath, DrivesLeadingSeparatorsAndParentStepsAreDroppedForBothSeparators) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a.txt"},
        {"sub/deeper/a.txt", "sub/deeper/a.txt"},
        {"sub/", "sub/"},
        {R"(sub\win\a.txt)", "sub/win/a.txt"},
        {R"(sub\)", "sub/"},
        {"../" "../evil.txt", "evil.txt"},
        {R"(..\..\evil.txt)", "evil.txt"},
        {"a/../" "../b.txt", "a/b.txt"},
        {"./a/./b.txt", "a/b.txt"},
        {"/etc/abs.txt", "etc/abs.txt"},
        {R"(\\server\share\unc.txt)", "unc.txt"},
        {"//server/share/dir/unc.txt", "dir/unc.txt"},
        {R"(\\?\C:\dev.txt)", "dev.txt"},
        {R"(C:\Windows\drive.txt)", "Windows/drive.txt"},
        {"C:relative.txt", "relative.txt"},
        {"a//b.txt", "a/b.txt"},
        {"...", "..."},
        {"CONFIG.SYS", "CONFIG.SYS"},
        {"com10", "com10"},
        {"nul_file", "nul_file"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(joined(member_path(name)), expected) << name;
}

TEST(MemberPath, StreamsDevicesAndNamesWithNothingLeftAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt:evil", "alternate data stream"},
        {"sub/a.txt::$DATA", "alternate data stream"},
        {"sub/C:/x.txt", "alternate data stream"},
        {"CON", "reserved device name"},
        {"NUL.txt", "reserved device name"},
        {"sub/aux.c", "reserved device name"},
        {R"(sub\Prn.tar.gz)", "reserved device name"},
        {"com1", "reserved device name"},
        {"LPT9.log", "reserved device name"},
        {"COM\xC2\xB9.txt", "reserved device name"},
        {"con .txt", "reserved device name"},
        {"conout$", "reserved device name"},
        {"", "nothing is left"},
        {"/", "nothing is left"},
        {"../..", "nothing is left"},
        {R"(..\)", "nothing is left"},
        {"C:", "nothing is left"},
        {R"(\\server\share)", "nothing is left"},
        {"./.", "nothing is left"},
    };
    for (const auto& [name, reason] : cases) {
        try {
            member_path(name);
            ADD_FAILURE() << "accepted " << name;
        } catch (const velmora::Error& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace ostrel
