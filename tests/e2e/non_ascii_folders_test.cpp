// The real programs in folders named outside ASCII: Ostrel on its own, and the whole road of an
// update (check, Yes, download, hand-over, Ostrel) from an installation in such a folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "tests/support/https_server.h"
#include "tests/support/velmora_run.h"
#include "tests/support/zip_writer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Installation;
using testing::read_file;
using testing::TempDir;

fs::path utf8_path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

const std::string cafe = "caf\xC3\xA9";
const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";

TEST(NonAsciiFolders, OstrelAloneWritesItsLogInFoldersNamedCafeAndNihon) {
    TempDir root;
    for (const auto& name : {cafe, nihon}) {
        SCOPED_TRACE(name);
        const fs::path folder = root.path() / utf8_path(name);
        fs::create_directories(folder);
        // 4194305 is above every Linux process id: Ostrel logs its arguments and the error.
        platform::sim::ChildProcess ostrel(testing::binary_dir / "ostrel", folder, {},
                                           {"4194305", (folder / "temp-TW").string(), folder.string(), "y"});
        EXPECT_EQ(ostrel.wait(30s), 0);
        const std::string log = read_file(folder / "Ostrel.log");
        EXPECT_NE(log.find("INFO: ['" + (testing::binary_dir / "ostrel").string() + "', '4194305', '" +
                           (folder / "temp-TW").string() + "', '" + folder.string() + "', 'y']. "),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("ERROR: Error while running the program: no process with id 4194305. "),
                  std::string::npos)
            << log;
    }
}

// Installed in ".../café/install", the update folder under ".../日本": Velmora downloads the
// archive and hands over; Ostrel ends it, extracts into "tmp", and writes its script with the
// folder in the code page the interpreter reads.
TEST(NonAsciiFolders, UpdateInstallsFromAFolderNamedCafeThroughAnUpdateFolderUnderNihon) {
    testing::HttpsServer server;
    Installation install(utf8_path(cafe) / "install");
    const auto config_file = install / "velmora.config.json";
    auto config = nlohmann::ordered_json::parse(read_file(config_file));
    config["service_url"] = server.url("");
    testing::write_file(config_file, config.dump(2));
    fs::copy_file(server.ca_file(), install / "ca.pem", fs::copy_options::overwrite_existing);
    testing::ZipWriter()
        .file("velmora.config.json", "{}")
        .file("sounds/new.wav", "RIFF")
        .write(server.folder() / "update.zip");
    server.set_file_reply("/update.zip", "update.zip");
    server.set_reply("/api/update/", 200,
                     R"({"status": "OK", "info": {"main_app_last_version": "1.0.4", "main_app_url": ")" +
                         server.url("/update.zip") + "\"}}");
    TempDir temp;
    const fs::path temp_folder = temp / nihon;
    fs::create_directories(temp_folder);

    testing::VelmoraRun run(install, "velmora", {{"TMPDIR", temp_folder.string()}});
    ASSERT_TRUE(
        run.wait_for("box: Update available|Are you sure you want to update the Velmora? The app will "
                     "restart automatically once the update is downloaded|0x1044"))
        << ::testing::PrintToString(run.events());
    run.send("answer 6");
    EXPECT_EQ(run.wait(30s), 128 + SIGKILL);

    const auto ostrel_events = install / "ostrel.events";
    const auto until = std::chrono::steady_clock::now() + 30s;
    // The script's last line is read after the start line is recorded.
    while (read_file(ostrel_events).find("batch-line: exit\n") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_NE(read_file(ostrel_events).find("command: start /max _updater.bat\n"), std::string::npos)
        << read_file(ostrel_events) << read_file(install / "Ostrel.log");
    EXPECT_EQ(read_file(install / "tmp/velmora.config.json"), "{}");
    EXPECT_EQ(read_file(install / "tmp/sounds/new.wav"), "RIFF");
    EXPECT_FALSE(fs::exists(temp_folder / "temp-TW/velmora_app"));
    const std::string log = read_file(install / "Ostrel.log");
    EXPECT_NE(log.find("INFO: Processing " + (temp_folder / "temp-TW").string() + "/velmora_app. "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // The script is in the OEM code page (437 here), where "é" is the byte 82, and the
    // interpreter reads the folder that was named.
    EXPECT_NE(read_file(install / "_updater.bat").find("/caf\x82/install\\tmp\""), std::string::npos);
    const std::string tmp = install.path().string() + "\\tmp";
    EXPECT_NE(
        read_file(ostrel_events)
            .find("batch-line: robocopy \"" + tmp + "\" \"" + install.path().string() + "\" /MOVE /E\n"),
        std::string::npos)
        << read_file(ostrel_events);
}

}  // namespace
}  // namespace velmora
