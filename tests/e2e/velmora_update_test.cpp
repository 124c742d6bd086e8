// The real velmora binary on the simulated desktop against a real HTTPS server on loopback: the
// update check, the question, the download into the update folder and the hand-over.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "core/config.h"
#include "tests/support/https_server.h"
#include "tests/support/velmora_run.h"
#include "tests/support/zip_writer.h"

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

    void expect_failed_download(const std::string& path, const std::string& state);

    testing::HttpsServer server;
    Installation install;
    testing::TempDir temp;
    Config credentials;
};

// The whole road of an accepted update on the real programs: Velmora downloads the archive and
// starts the real ostrel through the simulated interpreter; Ostrel ends that Velmora, extracts the
// archive into "tmp", deletes it and starts its script.
TEST_F(VelmoraUpdate, YesDownloadsTheArchiveAndHandsOverToOstrelWhichEndsVelmoraAndInstalls) {
    testing::ZipWriter()
        .file("velmora.config.json", "{}")
        .file("sounds/new.wav", "RIFF")
        .folder("empty/")
        .write(server.folder() / "update.zip");
    server.set_file_reply("/update.zip", "update.zip");
    offer("/update.zip");
    VelmoraRun run(install, "velmora", {{"TMPDIR", temp.path().string()}});
    ASSERT_TRUE(run.wait_for(question)) << ::testing::PrintToString(run.events());
    run.send("answer 6");
    const std::string folder = std::filesystem::canonical(install.path()).string();
    const std::string update = temp.path().string() + "/temp-TW";
    const std::string command = "command: start \"\" \"" + folder + "\\ostrel.exe\" " + std::to_string(run.pid()) +
                                " \"" + update + "\" \"" + folder + "\" y";
    ASSERT_TRUE(run.wait_for(command, 30s)) << ::testing::PrintToString(run.events());
    EXPECT_TRUE(run.wait_for("speech: sapi: Update downloaded successfully. Processing update..."));
    // The form went out with the configured credentials.
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0]["body"], "action=check&product_key=" + credentials.product_key +
                                       "&api_key=" + credentials.api_key);

    // Velmora runs on until the installer ends it.
    EXPECT_EQ(run.wait(30s), 128 + SIGKILL);
    const auto ostrel_events = install / "ostrel.events";
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (testing::read_file(ostrel_events).find("command: start /max _updater.bat\n") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    const std::string events = testing::read_file(ostrel_events);
    EXPECT_NE(events.find("terminate: " + std::to_string(run.pid()) + "\n"), std::string::npos) << events;
    EXPECT_NE(events.find("command: start /max _updater.bat\n"), std::string::npos) << events;
    EXPECT_EQ(testing::read_file(install / "tmp/velmora.config.json"), "{}");
    EXPECT_EQ(testing::read_file(install / "tmp/sounds/new.wav"), "RIFF");
    EXPECT_TRUE(std::filesystem::is_directory(install / "tmp/empty"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(update) / "velmora_app"));
    EXPECT_NE(testing::read_file(install / "_updater.bat").find("\r\nstart /max \"\" \"velmora.exe\"\r\n"),
              std::string::npos);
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

// A failed download is told, nothing is handed over, no file is left, and Velmora goes on.
void VelmoraUpdate::expect_failed_download(const std::string& path, const std::string& state) {
    offer(path);
    VelmoraRun run(install, "velmora", {{"TMPDIR", temp.path().string()}});
    ASSERT_TRUE(run.wait_for(question));
    run.send("answer 6");
    ASSERT_TRUE(run.wait_for("speech: sapi: Update download failed", 30s)) << ::testing::PrintToString(run.events());
    EXPECT_TRUE(run.wait_for("sound-start: error.wav"));
    EXPECT_NE(install.log().find("ERROR: Update download failed: " + state + ". "), std::string::npos)
        << install.log();
    EXPECT_FALSE(std::filesystem::exists(temp / "temp-TW" / "velmora_app"));
    run.quit();
    EXPECT_EQ(run.wait(), 0);
    for (const auto& event : run.events()) EXPECT_NE(event.rfind("command: ", 0), 0u) << event;
}

// A whole archive whose connection ended without TLS's closing message cannot be told from one
// that the network cut.
TEST_F(VelmoraUpdate, DownloadCutByTheNetworkIsAFailedDownload) {
    testing::ZipWriter().file("velmora.exe", std::string(200000, 'x'), true).write(server.folder() / "update.zip");
    server.set_reply("/update.zip", {{"file", "update.zip"}, {"framing", "cut"}});
    expect_failed_download("/update.zip", "DOWNLOADING");
}

TEST_F(VelmoraUpdate, CaptivePortalPageIsAFailedDownload) {
    server.set_reply("/update.zip", 200, "<html><body>Sign in to the hotel network</body></html>",
                     {{"Content-Type", "text/html"}});
    expect_failed_download("/update.zip", "CLEANING_UP");
}

// A reply nested far deeper than the service's three levels once overflowed the check's stack;
// it is a reply that cannot be read, and Velmora goes on.
TEST_F(VelmoraUpdate, DeeplyNestedReplyIsAnInternalErrorAndVelmoraGoesOn) {
    const std::size_t depth = 60000;
    server.set_reply("/api/update/", 200,
                     R"({"status": "OK", "extra": )" + std::string(depth, '[') + std::string(depth, ']') +
                         R"(, "info": {"main_app_last_version": "1.0.4", "main_app_url": ")" +
                         server.url("/update.zip") + "\"}}");
    VelmoraRun run(install, "velmora", {{"TMPDIR", temp.path().string()}});
    ASSERT_TRUE(run.wait_for(
        "box: Error|The application has encountered an internal error while checking for updates. Read the "
        "'Velmora.log' file for more information|0x10"))
        << ::testing::PrintToString(run.events());
    run.send("answer 1");
    EXPECT_NE(install.log().find("ERROR: Checking for update encountered an unexpected error. "), std::string::npos);
    run.quit();
    EXPECT_EQ(run.wait(), 0);
}

}  // namespace
}  // namespace velmora
