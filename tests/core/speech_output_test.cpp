#include "core/speech_output.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using platform::ScreenReader;

TEST(LibraryPath, FollowsResourcePathByWindowsRules) {
    struct Case {
        std::optional<std::string> resource_path;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, ".\\speech_libs\\pctkusr64.dll"},
        {"", "speech_libs\\pctkusr64.dll"},
        {"C:\\Velmora\\", "C:\\Velmora\\speech_libs\\pctkusr64.dll"},
        {"C:\\Velmora", "C:\\Velmora\\speech_libs\\pctkusr64.dll"},
        {"res/", "res/speech_libs\\pctkusr64.dll"},
        {"relative", "relative\\speech_libs\\pctkusr64.dll"},
    };
    for (const auto& c : cases) {
        platform::sim::SimDesktop sim;
        sim.set_variable("RESOURCE_PATH", c.resource_path);
        EXPECT_EQ(library_path(sim, "pctkusr64.dll"), c.expected) << c.resource_path.value_or("(unset)");
    }
}

class SpeechOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "res" / "speech_libs");
        for (const char* lib : {"nvdaControllerClient64.dll", "pctkusr64.dll", "ZDSRAPI_x64.dll"})
            testing::write_file(dir.path() / "res" / "speech_libs" / lib, "");
        sim.set_variable("RESOURCE_PATH", (dir / "res").string());
    }
    std::vector<std::string> spoken() {
        std::vector<std::string> out;
        for (const auto& e : sim.events_of("speech")) out.push_back(e.detail);
        return out;
    }

    testing::TempDir dir;
    platform::sim::SimDesktop sim;
};

TEST_F(SpeechOutputTest, LoadsTheThreeLibrariesInOrder) {
    SpeechOutput speech(sim, sim);
    std::vector<std::string> loads;
    for (const auto& e : sim.events_of("library-load")) loads.push_back(e.detail);
    const std::string base = (dir / "res").string() + "\\speech_libs\\";
    EXPECT_EQ(loads, (std::vector<std::string>{base + "nvdaControllerClient64.dll", base + "pctkusr64.dll",
                                               base + "ZDSRAPI_x64.dll"}));
}

TEST_F(SpeechOutputTest, AMissingLibraryFailsTheCreationWhateverReaderRuns) {
    std::filesystem::remove(dir.path() / "res" / "speech_libs" / "pctkusr64.dll");
    sim.set_reader_running(ScreenReader::nvda, true);
    EXPECT_THROW(SpeechOutput(sim, sim), platform::LibraryLoadError);
}

TEST_F(SpeechOutputTest, FirstRunningReaderSpeaksChosenAnewForEachText) {
    sim.set_automation_available(ScreenReader::jaws, true);
    SpeechOutput speech(sim, sim);
    speech.speak("one");  // none running: SAPI
    sim.set_reader_running(ScreenReader::zdsr, true);
    sim.set_reader_running(ScreenReader::pc_talker, true);
    speech.speak("two");
    sim.set_reader_running(ScreenReader::jaws, true);
    sim.set_reader_running(ScreenReader::nvda, true);
    speech.speak("three");
    sim.set_reader_running(ScreenReader::nvda, false);
    speech.speak("four");
    EXPECT_EQ(spoken(), (std::vector<std::string>{"sapi: one", "pc-talker: two", "nvda: three", "jaws: four"}));
}

TEST_F(SpeechOutputTest, WaitsForTheOutputThatTookTheLastText) {
    SpeechOutput speech(sim, sim);
    speech.wait_until_spoken(std::chrono::milliseconds(100));  // nothing spoken yet
    speech.speak("one");
    sim.set_reader_running(ScreenReader::nvda, true);
    speech.speak("two");
    speech.wait_until_spoken(std::chrono::milliseconds(2500));
    std::vector<std::string> waits;
    for (const auto& e : sim.events_of("speech-wait")) waits.push_back(e.detail);
    EXPECT_EQ(waits, std::vector<std::string>{"nvda: 2500"});
}

TEST_F(SpeechOutputTest, WithoutSapiAndNoReaderTheTextIsDropped) {
    sim.set_automation_available(ScreenReader::sapi, false);
    SpeechOutput speech(sim, sim);
    speech.speak("lost");
    EXPECT_TRUE(spoken().empty());
}

}  // namespace
}  // namespace velmora
