// The real velmora binary on the simulated desktop: start-up, the single instance, the settings
// file, the run counter and quitting.
#include <gtest/gtest.h>

#include "core/asset_database.h"
#include "core/config.h"
#include "core/fernet.h"
#include "tests/core/sqlite_fixture.h"
#include "tests/support/velmora_run.h"

namespace velmora {
namespace {

using testing::Installation;
using testing::VelmoraRun;

const std::string ready = "speech: sapi: Velmora is ready!";

std::string last_log_line(const std::string& log) {
    std::string trimmed = log.substr(0, log.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

bool has_prefix_line(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0 || text.find("\n" + prefix) != std::string::npos;
}

TEST(VelmoraStart, FirstStartWritesSettingsSpeaksReadyAndQuitsWithStatusZero) {
    Installation install;
    VelmoraRun run(install);
    ASSERT_TRUE(run.wait_for(ready));
    EXPECT_TRUE(run.wait_for("sound-start: start.wav"));
    EXPECT_EQ(testing::read_file(install / "settings.json"),
              "{\r\n\t\"play_start_shutdown_sounds\": 1,\r\n\t\"play_supported_module_sounds\": 1,\r\n"
              "\t\"last_run\": 0\r\n}");

    run.quit();
    EXPECT_TRUE(run.wait_until([](const std::vector<std::string>& ev) {
        // The farewell is spoken only after the shutdown sound has played to its end.
        auto end = std::find(ev.begin(), ev.end(), "sound-end: shutdown.wav");
        return end != ev.end() && std::find(end, ev.end(), "speech: sapi: Velmora is terminated") != ev.end();
    }));
    EXPECT_EQ(run.wait(), 0);
    EXPECT_TRUE(has_prefix_line(install.log(), "INFO: Initializing. "));
    EXPECT_TRUE(has_prefix_line(install.log(), "INFO: Exiting. "));
}

TEST(VelmoraStart, SecondInstanceIsRefusedButStillDeletesTheLeftoverScript) {
    Installation install;
    VelmoraRun first(install, "first");
    ASSERT_TRUE(first.wait_for(ready));
    testing::write_file(install / "_updater.bat", "@echo off\r\n");

    VelmoraRun second(install, "second");
    ASSERT_TRUE(second.wait_for("box: Error|The Velmora is already running|0x10"));
    EXPECT_TRUE(second.wait_for("sound-start: error.wav"));
    EXPECT_FALSE(std::filesystem::exists(install / "_updater.bat"));
    second.send("answer 1");
    EXPECT_EQ(second.wait(), 1);

    // The first goes on undisturbed, and the second wrote nothing to the log.
    const std::string log = install.log();
    EXPECT_EQ(log.find("Initializing"), log.rfind("Initializing"));
    first.quit();
    EXPECT_EQ(first.wait(), 0);
}

TEST(VelmoraStart, DamagedSettingsFileEndsWithTheSettingsBox) {
    Installation install;
    testing::write_file(install / "settings.json", "{");
    VelmoraRun run(install);
    ASSERT_TRUE(run.wait_for(
        "box: Error|Your settings file seems to be corrupted. Delete the 'settings.json' file and run the "
        "program again|0x10"));
    EXPECT_TRUE(run.wait_for("sound-start: error.wav"));
    run.send("answer 1");
    EXPECT_EQ(run.wait(), 1);
    EXPECT_EQ(last_log_line(install.log()).rfind("INFO: Initializing. ", 0), 0u) << install.log();
    EXPECT_EQ(testing::read_file(install / "settings.json"), "{");
}

TEST(VelmoraStart, EleventhStartShowsTheDonationReminder) {
    Installation install;
    {
        const Config config = load_config(install / config_file_name);
        const Fernet cipher(config.asset_key);
        AssetDatabase db(install / "data.dat", cipher);
        db.open();
        db.insert_private("run_counter", cipher.encrypt(std::string_view("10")));
    }
    VelmoraRun run(install);
    ASSERT_TRUE(run.wait_for(
        "box: Donation|If you'd like, You can support the software developement by making a donation.\\n"
        "For more details, please refer to the section related to donations in the read me file|0x1040"));
    run.send("answer 1");
    EXPECT_TRUE(run.wait_for(ready));
    run.quit();
    EXPECT_EQ(run.wait(), 0);

    const Config config = load_config(install / config_file_name);
    const Fernet cipher(config.asset_key);
    AssetDatabase db(install / "data.dat", cipher);
    db.open();
    const auto row = db.find_private("run_counter");
    ASSERT_TRUE(row);
    const auto value = cipher.decrypt(row->data);
    EXPECT_EQ(std::string(value.begin(), value.end()), "1");
}

TEST(VelmoraStart, DamagedAssetDatabaseEndsWithABoxAndStatusOne) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        std::string box_prefix;
    };
    const Case cases[] = {
        {"not a database", [](const auto& file) { testing::write_file(file, std::string(4096, 'x')); },
         "box: Error|Velmora could not start: "},
        {"asset table without data column",
         [](const auto& file) {
             std::filesystem::remove(file);
             testing::RawDatabase db(file);
             db.run("CREATE TABLE \"asset\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"name\" BLOB NOT NULL)");
         },
         "box: Database Error|Your database file seems to be corrupted. Re-download the program to fix this "
         "problem|0x1010"},
        {"made with another key",
         [](const auto& file) {
             std::filesystem::remove(file);
             const Fernet other(Fernet::generate_key());
             AssetDatabase db(file, other);
             db.open();
             const std::string wav = "RIFF";
             db.add_asset("error.wav", std::span(reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size()));
         },
         "box: Error|Velmora could not start: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation install;
        c.damage(install / "data.dat");
        VelmoraRun run(install);
        ASSERT_TRUE(run.wait_until([&](const std::vector<std::string>& ev) {
            return std::any_of(ev.begin(), ev.end(), [&](const std::string& e) { return e.rfind(c.box_prefix, 0) == 0; });
        }));
        run.send("answer 1");
        EXPECT_EQ(run.wait(), 1);
    }
}

TEST(VelmoraStart, UnlistedFailureBeforeTheLogIsShownInABox) {
    Installation install;
    std::filesystem::remove(install / "speech_libs" / "pctkusr64.dll");
    VelmoraRun run(install);
    ASSERT_TRUE(run.wait_until([](const std::vector<std::string>& ev) {
        return std::any_of(ev.begin(), ev.end(), [](const std::string& e) {
            return e.rfind("box: Error|Velmora could not start: ", 0) == 0 && e.find("pctkusr64.dll") != std::string::npos;
        });
    }));
    run.send("answer 1");
    EXPECT_EQ(run.wait(), 1);
    EXPECT_FALSE(std::filesystem::exists(install / "Velmora.log"));
}

}  // namespace
}  // namespace velmora
