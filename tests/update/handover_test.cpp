// The hand-over to the update installer: the exact command line, and what the installer's
// command-line splitting makes of it.
#include <gtest/gtest.h>

#include "common/exit_request.h"
#include "platform/sim/windows_command_line.h"
#include "tests/update/updater_fixture.h"
#include "update/updater.h"

namespace velmora {
namespace {

// What "start" hands the installer: the program and its arguments, split by the usual Windows
// rules (those of the C runtime and CommandLineToArgvW).
std::vector<std::string> installer_argv(const std::string& command_line) {
    const auto start = platform::sim::parse_start_command(command_line);
    EXPECT_TRUE(start && start->title.empty() && start->switches.empty()) << command_line;
    if (!start) return {};
    auto argv = platform::sim::split_windows_arguments(start->arguments);
    argv.insert(argv.begin(), start->program);
    return argv;
}

TEST(HandoverCommandLine, IsExactAndSplitsBackIntoTheFourArguments) {
    struct Case {
        std::string working_folder;
        std::string temp_dir;
        std::string expected;
        std::string installer;  // the program path the system is given
    };
    const Case cases[] = {
        {"C:\\Apps\\Tool", "C:\\Temp/temp-TW",
         "start \"\" \"C:\\Apps\\Tool\\ostrel.exe\" 4242 \"C:\\Temp/temp-TW\" \"C:\\Apps\\Tool\" y",
         "C:\\Apps\\Tool\\ostrel.exe"},
        {"C:\\Program Files\\Velmora", "C:\\Users\\A B\\AppData\\Local\\Temp/temp-TW",
         "start \"\" \"C:\\Program Files\\Velmora\\ostrel.exe\" 4242 \"C:\\Users\\A B\\AppData\\Local\\Temp/temp-TW\" "
         "\"C:\\Program Files\\Velmora\" y",
         "C:\\Program Files\\Velmora\\ostrel.exe"},
        // A drive's root: the folder's backslash is doubled before the closing quote; the
        // installer's path keeps its two backslashes in a row, which the system accepts.
        {"C:\\", "C:\\Temp/temp-TW", "start \"\" \"C:\\\\ostrel.exe\" 4242 \"C:\\Temp/temp-TW\" \"C:\\\\\" y",
         "C:\\\\ostrel.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.working_folder);
        const std::string line = handover_command_line(
            c.working_folder, "4242 " + quote_folder(c.temp_dir) + " " + quote_folder(c.working_folder) + " y");
        EXPECT_EQ(line, c.expected);
        EXPECT_EQ(installer_argv(line),
                  (std::vector<std::string>{c.installer, "4242", c.temp_dir, c.working_folder, "y"}));
    }
}

TEST(QuoteFolder, DoublesOnlyTrailingBackslashes) {
    EXPECT_EQ(quote_folder("C:\\A\\B"), "\"C:\\A\\B\"");
    EXPECT_EQ(quote_folder("C:\\"), "\"C:\\\\\"");
    EXPECT_EQ(quote_folder("\\\\server\\share\\\\"), "\"\\\\server\\share\\\\\\\\\"");
    EXPECT_EQ(quote_folder("/tmp/a b"), "\"/tmp/a b\"");
    for (const char* folder : {"C:\\", "D:\\x y\\", "\\\\server\\share\\\\", "C:\\A\\B"})
        EXPECT_EQ(platform::sim::split_windows_arguments(quote_folder(folder)), (std::vector<std::string>{folder}));
}

class FinalizeUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(working);
        std::filesystem::current_path(working);
        sim.set_process_id(4242);
    }
    void TearDown() override { std::filesystem::current_path(previous); }

    std::string last_command() {
        const auto commands = sim.events_of("command");
        return commands.empty() ? std::string() : commands.back().detail;
    }

    const std::filesystem::path previous = std::filesystem::current_path();
    testing::TempDir dir;
    const std::filesystem::path working = dir / "Velmora install";
    platform::sim::SimDesktop sim;
    testing::OwnTempFolder environment{sim, "C:\\Temp"};
    std::unique_ptr<http::HttpClient> http = http::make_http_client("ca.pem");
    Updater updater{"1.0.3", "", *http, environment, sim};
};

TEST_F(FinalizeUpdateTest, DefaultCallStartsTheInstallerAndEndsTheCallingThread) {
    const std::string folder = std::filesystem::current_path().string();
    try {
        updater.finalize_update();
        ADD_FAILURE() << "the calling thread was not ended";
    } catch (const ExitRequest& request) {
        EXPECT_EQ(request.status, 0);
    }
    EXPECT_EQ(last_command(), "start \"\" \"" + folder + "\\ostrel.exe\" 4242 \"C:\\Temp/temp-TW\" \"" + folder + "\" y");
}

TEST_F(FinalizeUpdateTest, CallersArgumentsArePassedAsGiven) {
    const std::string folder = std::filesystem::current_path().string();
    const std::string start = "start \"\" \"" + folder + "\\ostrel.exe\" 4242 \"C:\\Temp/temp-TW\" ";
    updater.finalize_update("D:\\Target", "n", false);
    EXPECT_EQ(last_command(), start + "D:\\Target n");
    updater.finalize_update("", "y", false);
    EXPECT_EQ(last_command(), start + "\"" + folder + "\" y");
    updater.finalize_update("\"D:\\With Blank\"", "y", false);
    EXPECT_EQ(last_command(), start + "\"D:\\With Blank\" y");
}

}  // namespace
}  // namespace velmora
