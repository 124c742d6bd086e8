// The real velmora binary on the simulated desktop: start-up, the single instance, the settings
// file, the run counter and quitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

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

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool has_event(const std::vector<std::string>& events, const std::string& line) {
    return std::find(events.begin(), events.end(), line) != events.end();
}

// The run counter as the installation's database holds it now.
std::string run_counter(const Installation& install) {
    const Config config = load_config(install / config_file_name);
    const Fernet cipher(config.asset_key);
    AssetDatabase db(install / "data.dat", cipher);
    db.open();
    const auto row = db.find_private("run_counter");
    if (!row) return "none";
    const auto value = cipher.decrypt(row->data);
    return std::string(value.begin(), value.end());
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

TEST(VelmoraStart, TheLogIsAppendedToAndARefusedSecondStartKeepsTheFirstOnesRecords) {
    Installation install;
    const std::string earlier =
        "INFO: Initializing. 2026-01-01 10:00:00,000\nINFO: Exiting. 2026-01-01 10:05:00,000\n";
    testing::write_file(install / "Velmora.log", earlier);
    VelmoraRun first(install, "first");
    ASSERT_TRUE(first.wait_for(ready));
    VelmoraRun second(install, "second");
    ASSERT_TRUE(second.wait_for("box: Error|The Velmora is already running|0x10"));
    second.send("answer 1");
    ASSERT_EQ(second.wait(), 1);
    first.quit();
    ASSERT_EQ(first.wait(), 0);

    const std::string log = install.log();
    EXPECT_EQ(log.rfind(earlier, 0), 0u) << log;
    EXPECT_EQ(log.find('\0'), std::string::npos) << "the log holds NUL bytes";
    const std::string added = log.substr(std::min(earlier.size(), log.size()));
    EXPECT_EQ(count_of(added, "INFO: Initializing. "), 1u) << log;
    EXPECT_LT(added.find("INFO: Initializing. "), added.find("INFO: Exiting. ")) << log;
}

TEST(VelmoraStart, StartSoundPlaysOnlyWhenTheOptionIsOn) {
    struct Case {
        const char* settings;
        bool start_sound;
    };
    const Case cases[] = {
        {R"({"play_start_shutdown_sounds": 1, "play_supported_module_sounds": 1, "last_run": 0})", true},
        {R"({"play_start_shutdown_sounds": "0", "play_supported_module_sounds": 1, "last_run": 0})", true},
        {R"({"play_start_shutdown_sounds": 0, "play_supported_module_sounds": 1, "last_run": 0})", false},
        {R"({"play_start_shutdown_sounds": false, "play_supported_module_sounds": 1, "last_run": 0})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Installation install;
        testing::write_file(install / "settings.json", c.settings);
        VelmoraRun run(install);
        ASSERT_TRUE(run.wait_for(ready));
        if (c.start_sound) {
            EXPECT_TRUE(run.wait_for("sound-start: start.wav"));
        }
        run.quit();
        ASSERT_EQ(run.wait(), 0);
        EXPECT_EQ(has_event(run.events(), "sound-start: start.wav"), c.start_sound);
        // The farewell is always spoken, the shutdown sound follows the same option.
        EXPECT_TRUE(has_event(run.events(), "speech: sapi: Velmora is terminated"));
        EXPECT_EQ(has_event(run.events(), "sound-start: shutdown.wav"), c.start_sound);
    }
}

TEST(VelmoraStart, RefusedAndSettingsStoppedStartsLeaveTheRunCounterAsItWas) {
    Installation install;
    {
        VelmoraRun first(install, "first");
        ASSERT_TRUE(first.wait_for(ready));
        EXPECT_EQ(run_counter(install), "1");

        VelmoraRun refused(install, "refused");
        ASSERT_TRUE(refused.wait_for("box: Error|The Velmora is already running|0x10"));
        refused.send("answer 1");
        ASSERT_EQ(refused.wait(), 1);
        EXPECT_EQ(run_counter(install), "1");
        first.quit();
        ASSERT_EQ(first.wait(), 0);
    }
    {
        testing::write_file(install / "settings.json", "{\"play_start_shutdown_sounds\": 1,");
        VelmoraRun stopped(install, "stopped");
        ASSERT_TRUE(stopped.wait_until([](const std::vector<std::string>& ev) {
            return std::any_of(ev.begin(), ev.end(), [](const std::string& e) {
                return e.rfind("box: Error|Your settings file seems to be corrupted.", 0) == 0;
            });
        }));
        stopped.send("answer 1");
        ASSERT_EQ(stopped.wait(), 1);
        EXPECT_EQ(run_counter(install), "1");
    }
    // A start that goes through counts.
    std::filesystem::remove(install / "settings.json");
    VelmoraRun counted(install, "counted");
    ASSERT_TRUE(counted.wait_for(ready));
    EXPECT_EQ(run_counter(install), "2");
    counted.quit();
    EXPECT_EQ(counted.wait(), 0);
}

TEST(VelmoraStart, AWriteLockOfAnotherProcessForASecondOnlyDelaysTheStart) {
    Installation install;
    testing::RawDatabase other(install / "data.dat");
    other.run("BEGIN EXCLUSIVE");
    VelmoraRun run(install);
    run.send("pointer");  // the program is up and about to open the database
    // The other process holds its lock for about a second (a duration of the scenario, not a wait
    // for anything); meanwhile Velmora waits at the database without failing.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto during = run.events();
    EXPECT_FALSE(std::any_of(during.begin(), during.end(), [](const std::string& e) {
        return e.rfind("box: ", 0) == 0 || e.rfind("library-load: ", 0) == 0;
    })) << "Velmora did not wait for the lock";
    EXPECT_EQ(run.wait(std::chrono::milliseconds(0)), std::nullopt);
    other.run("COMMIT");
    ASSERT_TRUE(run.wait_for(ready));
    run.quit();
    EXPECT_EQ(run.wait(), 0);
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
