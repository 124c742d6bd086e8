// The updater object: its fields when new, its state and its handlers.
#include "update/updater.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/update/updater_fixture.h"

namespace velmora {
namespace {

class UpdaterTest : public ::testing::Test {
protected:
    platform::sim::SimDesktop sim;
    testing::TempDir temp;
    testing::OwnTempFolder environment{sim, temp.path()};
    std::unique_ptr<http::HttpClient> http = http::make_http_client("ca.pem");
    Updater updater{"1.0.3", "https://service.invalid/api/", *http, environment, sim};
};

TEST_F(UpdaterTest, NewObjectHoldsItsInitialValues) {
    EXPECT_EQ(updater.version, "1.0.3");
    EXPECT_EQ(updater.base_url, "https://service.invalid/api/");
    EXPECT_EQ(updater.update_status(), UpdateFlags::PREINIT);
    EXPECT_FALSE(updater.finished);
    EXPECT_EQ(updater.downloaded_size, 0);
    EXPECT_EQ(updater.transfer_speed, 0.0);
    EXPECT_FALSE(updater.download_percentage.load());
    EXPECT_FALSE(updater.total_download_size.load());
    EXPECT_FALSE(updater.download_time.load());
    EXPECT_FALSE(updater.key);
    EXPECT_TRUE(std::regex_match(updater.temp_name,
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << updater.temp_name;
    EXPECT_EQ(updater.temp_dir, temp.path().string() + "/temp-TW");
    EXPECT_EQ(updater.dest_path(), updater.temp_dir + "/" + updater.temp_name);
    // Made, not yet created.
    EXPECT_FALSE(std::filesystem::exists(temp / "temp-TW"));
}

TEST_F(UpdaterTest, TwoObjectsShareTheFolderButNotTheName) {
    Updater other{"1.0.3", "https://service.invalid/api/", *http, environment, sim};
    EXPECT_NE(other.temp_name, updater.temp_name);
    EXPECT_EQ(other.temp_dir, updater.temp_dir);
}

TEST(UpdateFolder, TrailingSeparatorOfTheTemporaryFolderIsDropped) {
    platform::sim::SimDesktop sim;
    const auto http = http::make_http_client("ca.pem");
    for (const auto& [temp, expected] : std::vector<std::pair<std::string, std::string>>{
             {"/tmp/", "/tmp/temp-TW"}, {"/tmp", "/tmp/temp-TW"}, {"C:\\Temp\\", "C:\\Temp/temp-TW"}}) {
        testing::OwnTempFolder environment(sim, temp);
        EXPECT_EQ(Updater("1.0.3", "", *http, environment, sim).temp_dir, expected);
    }
}

TEST_F(UpdaterTest, WritingTheStateCallsItsHandlerEveryTimeAndOnlyIts) {
    std::vector<std::string> calls;
    updater.set_event(UpdateFlags::INIT, [&](Updater& u, const std::vector<std::any>& args) {
        calls.push_back("init " + std::to_string(u.update_status()) + " " + std::to_string(args.size()));
    });
    updater.set_update_status(UpdateFlags::POST_OPEN_FILE);
    EXPECT_EQ(updater.update_status(), UpdateFlags::POST_OPEN_FILE);
    EXPECT_TRUE(calls.empty());
    updater.set_update_status(UpdateFlags::INIT);
    updater.set_update_status(UpdateFlags::INIT);
    EXPECT_EQ(calls, (std::vector<std::string>{"init 1 0", "init 1 0"}));
}

TEST_F(UpdaterTest, SecondHandlerForACodeReplacesTheFirstAndGetsItsArgumentsInOrder) {
    std::vector<std::string> calls;
    updater.set_event(1003, [&](Updater&, const std::vector<std::any>&) { calls.push_back("first"); });
    updater.set_event(
        1003,
        [&](Updater& u, const std::vector<std::any>& args) {
            ASSERT_EQ(args.size(), 2u);
            calls.push_back(u.version + " " + std::any_cast<std::string>(args[0]) + " " +
                            std::to_string(std::any_cast<int>(args[1])));
        },
        std::string("a"), 7);
    updater.call_event(1003);
    EXPECT_EQ(calls, (std::vector<std::string>{"1.0.3 a 7"}));
}

TEST_F(UpdaterTest, RegisteringForTheCurrentStateCallsNothingUntilItIsFired) {
    int calls = 0;
    updater.set_event(UpdateFlags::PREINIT, [&](Updater&, const std::vector<std::any>&) { ++calls; });
    EXPECT_EQ(calls, 0);
    updater.call_event(4242);  // no handler: nothing happens
    updater.call_current_event();
    EXPECT_EQ(calls, 1);
}

TEST_F(UpdaterTest, HandlerThatFailsPassesItsErrorToTheWriter) {
    updater.set_event(UpdateFlags::INIT,
                      [](Updater&, const std::vector<std::any>&) { throw std::runtime_error("handler"); });
    EXPECT_THROW(updater.set_update_status(UpdateFlags::INIT), std::runtime_error);
    EXPECT_EQ(updater.update_status(), UpdateFlags::INIT);
}

TEST(UpdateFlagNames, NameEveryCodeAndNumberTheRest) {
    EXPECT_EQ(update_flag_name(UpdateFlags::HTTP_404_ERROR), "HTTP_404_ERROR");
    EXPECT_EQ(update_flag_name(UpdateFlags::READ_TIMEOUT), "READ_TIMEOUT");
    EXPECT_EQ(update_flag_name(UpdateFlags::DOWNLOADING), "DOWNLOADING");
    EXPECT_EQ(update_flag_name(UpdateFlags::TRANSFER_SPEED_UPDATE), "TRANSFER_SPEED_UPDATE");
    EXPECT_EQ(update_flag_name(77), "77");
}

}  // namespace
}  // namespace velmora
