// The real velmora binary on the simulated desktop against a real HTTPS server on loopback: the
// update check, the question, the download into the update folder and the hand-over.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/config.h"
#include "tests/support/https_server.h"
#include "tests/support/velmora_run.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::Installation;
using testing::VelmoraRun;

const std::string question =
    "box: Update available|Are you sure you want to update the Velmora? The app will restart automatically once "
    "the update is downloaded|0x1044";

class VelmoraUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        // The installation asks the test's server and trusts the test CA.
        const auto config_file = install / "velmora.config.json";
        auto config = nlohmann::ordered_json::parse(testing::read_file(config_file));
        config["service_url"] = server.url("");
        testing::write_file(config_file, config.dump(2));
        std::filesystem::copy_file(server.ca_file(), install / "ca.pem",
                                   std::filesystem::copy_options::overwrite_existing);
        credentials = load_config(config_file);
    }
    void TearDown() override {
        const std::string log = install.log();
        EXPECT_EQ(log.find(credentials.api_key), std::string::npos);
        EXPECT_EQ(log.find(credentials.product_key), std::string::npos);
    }

    void offer(const std::string& path) {
        server.set_reply("/api/update/", 200,
                         R"({"status": "OK", "info": {"main_app_last_version": "1.0.4", "main_app_url": ")" +
                             server.url(path) + "\"}}");
    }

    testing::HttpsServer server;
    Installation install;
    testing::TempDir temp;
    Config credentials;
};

TEST_F(VelmoraUpdate, YesDownloadsTheArchiveAndStartsTheInstallerWithItsFourArguments) {
    offer("/bytes/70000");
    VelmoraRun run(install, "velmora", {{"TMPDIR", temp.path().string()}});
    ASSERT_TRUE(run.wait_for(question)) << ::testing::PrintToString(run.events());
    run.send("answer 6");
    const std::string folder = std::filesystem::canonical(install.path()).string();
    const std::string command = "command: start \"\" \"" + folder + "\\ostrel.exe\" " + std::to_string(run.pid()) +
                                " \"" + temp.path().string() + "/temp-TW\" \"" + folder + "\" y";
    ASSERT_TRUE(run.wait_for(command, 30s)) << ::testing::PrintToString(run.events());
    EXPECT_TRUE(run.wait_for("speech: sapi: Update downloaded successfully. Processing update..."));
    EXPECT_EQ(std::filesystem::file_size(temp / "temp-TW" / "velmora_app"), 70000u);
    // The form went out with the configured credentials, and Velmora runs on until the installer
    // ends it.
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0]["body"], "action=check&product_key=" + credentials.product_key +
                                       "&api_key=" + credentials.api_key);
    EXPECT_FALSE(run.wait(0ms));
    run.quit();
    EXPECT_EQ(run.wait(), 0);
    EXPECT_NE(install.log().find("INFO: Exiting. "), std::string::npos);
}

TEST_F(VelmoraUpdate, FailedDownloadIsToldAndVelmoraGoesOn) {
    offer("/status/404");
    VelmoraRun run(install, "velmora", {{"TMPDIR", temp.path().string()}});
    ASSERT_TRUE(run.wait_for(question));
    run.send("answer 6");
    ASSERT_TRUE(run.wait_for("speech: sapi: Update download failed", 30s));
    EXPECT_TRUE(run.wait_for("sound-start: error.wav"));
    EXPECT_NE(install.log().find("ERROR: Update download failed: HTTP_404_ERROR. "), std::string::npos);
    run.quit();
    EXPECT_EQ(run.wait(), 0);
}

}  // namespace
}  // namespace velmora
