#include "core/settings.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(Settings, FirstLoadWritesTheDefaultFileByteForByte) {
    TempDir dir;
    platform::sim::SimDesktop sim;
    Settings settings(sim, dir / "settings.json");
    settings.load();
    EXPECT_EQ(read_file(dir / "settings.json"),
              "{\r\n\t\"play_start_shutdown_sounds\": 1,\r\n\t\"play_supported_module_sounds\": 1,\r\n"
              "\t\"last_run\": 0\r\n}");
    EXPECT_TRUE(settings.option_on("play_start_shutdown_sounds"));
    EXPECT_TRUE(settings.option_on("play_supported_module_sounds"));
}

TEST(Settings, OptionTruthFollowsTheValue) {
    struct Case {
        const char* json;
        bool on;
    };
    const Case cases[] = {
        {"false", false}, {"null", false}, {"0", false},    {"0.0", false},    {"\"\"", false},
        {"[]", false},    {"{}", false},   {"true", true},  {"1", true},       {"-1", true},
        {"0.5", true},    {"\"0\"", true}, {"\"false\"", true}, {"[0]", true}, {"{\"a\":0}", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_on(nlohmann::ordered_json::parse(c.json)), c.on) << c.json;
}

TEST(Settings, FileValuesAreReadAndLeftUntouched) {
    TempDir dir;
    platform::sim::SimDesktop sim;
    const std::string content =
        "{\"play_start_shutdown_sounds\": 0, \"play_supported_module_sounds\": \"false\", \"extra\": [1]}";
    write_file(dir / "settings.json", content);
    Settings settings(sim, dir / "settings.json");
    settings.load();
    EXPECT_FALSE(settings.option_on("play_start_shutdown_sounds"));
    EXPECT_TRUE(settings.option_on("play_supported_module_sounds"));
    EXPECT_EQ(read_file(dir / "settings.json"), content);
}

TEST(Settings, MissingKeyCountsAsItsDefault) {
    TempDir dir;
    platform::sim::SimDesktop sim;
    write_file(dir / "settings.json", "{\"play_start_shutdown_sounds\": 0}");
    Settings settings(sim, dir / "settings.json");
    settings.load();
    EXPECT_FALSE(settings.option_on("play_start_shutdown_sounds"));
    EXPECT_TRUE(settings.option_on("play_supported_module_sounds"));
    EXPECT_EQ(read_file(dir / "settings.json"), "{\"play_start_shutdown_sounds\": 0}");
}

TEST(Settings, ContentThatIsNotOneJsonObjectIsCorrupted) {
    for (const char* content : {"", "{", "{\"a\": 1,}", "[1, 2]", "1", "\"text\"", "{} {}"}) {
        TempDir dir;
        platform::sim::SimDesktop sim;
        write_file(dir / "settings.json", content);
        Settings settings(sim, dir / "settings.json");
        EXPECT_THROW(settings.load(), SettingsCorrupted) << "content: " << content;
        EXPECT_EQ(read_file(dir / "settings.json"), content);
    }
}

TEST(Settings, AnsiTextIsReadAndNonAsciiIsWrittenEscaped) {
    TempDir dir;
    platform::sim::SimDesktop sim;
    // "café" in the simulated ANSI code page (ISO 8859-1).
    write_file(dir / "settings.json", "{\"name\": \"caf\xE9\"}");
    Settings settings(sim, dir / "settings.json");
    settings.load();
    EXPECT_EQ(settings.options()["name"], "caf\xC3\xA9");
    settings.save();
    EXPECT_EQ(read_file(dir / "settings.json"), "{\r\n\t\"name\": \"caf\\u00e9\"\r\n}");
}

TEST(Settings, UnwritableFolderIsAnErrorNotCorruption) {
    platform::sim::SimDesktop sim;
    Settings settings(sim, "/nonexistent-folder/settings.json");
    try {
        settings.load();
        FAIL() << "load succeeded";
    } catch (const SettingsCorrupted&) {
        FAIL() << "reported as a corrupted file";
    } catch (const Error&) {
    }
}

}  // namespace
}  // namespace velmora
