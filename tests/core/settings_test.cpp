#include "core/settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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
    using namespace std::string_literals;
    // Every byte counts: valid JSON followed by a NUL byte and more is no JSON text.
    for (const std::string& content :
         {""s, "{"s, "{\"a\": 1,}"s, "[1, 2]"s, "1"s, "\"text\""s, "{} {}"s, "{}\0junk"s,
          "{\"play_start_shutdown_sounds\": 0}\0"s, "\0{}"s, "{\"a\": \"b\0c\"}"s}) {
        TempDir dir;
        platform::sim::SimDesktop sim;
        write_file(dir / "settings.json", content);
        Settings settings(sim, dir / "settings.json");
        EXPECT_THROW(settings.load(), SettingsCorrupted) << "content: " << content;
        EXPECT_EQ(read_file(dir / "settings.json"), content);
    }
}

TEST(Settings, FirstStartWritesTheFileWholeSoNoReaderFindsAPart) {
    // A start killed while it writes the defaults must not leave a part of the file behind; a
    // reader running beside the writes sees what such a kill would leave.
    TempDir dir;
    platform::sim::SimDesktop sim;
    const std::string whole = Settings::render(Settings::defaults());
    std::atomic<bool> done{false};
    std::atomic<int> parts{0};
    std::thread reader([&] {
        while (!done) {
            std::ifstream in(dir / "settings.json", std::ios::binary);
            if (!in) continue;
            const std::string seen{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (seen != whole) ++parts;
        }
    });
    for (int start = 0; start < 1000; ++start) {
        std::filesystem::remove(dir / "settings.json");
        Settings settings(sim, dir / "settings.json");
        settings.load();
    }
    done = true;
    reader.join();
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        1);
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
