// The UVI Workstation window on the real binary: the module walks, activates and steps the
// controls of a simulated UI Automation tree while the keys come through the control channel.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/velmora_run.h"

namespace velmora {
namespace {

using testing::Installation;
using testing::VelmoraRun;

constexpr int tab = 9, enter = 13, up = 38, shift = 0xA0;
const std::string title = "UVIWorkstation (x64 bridged)";

class VelmoraUia : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run.wait_for("speech: sapi: Velmora is ready!")); }
    void TearDown() override {
        if (!ended) {
            EXPECT_EQ(quit(), 0);
        }
    }

    // The quit key, pressed again until Velmora ends: a key pressed while the main loop replaces
    // the hot-key listener after a title change reaches no listener.
    std::optional<int> quit() {
        ended = true;
        for (int attempt = 0; attempt < 10; ++attempt) {
            try {
                run.quit();
            } catch (const std::exception&) {
                // It has ended already.
            }
            if (auto status = run.wait(std::chrono::seconds(3))) return status;
        }
        return std::nullopt;
    }

    // The plug-in window of process 4300 and its controls: eight kept ones, the eighth holding
    // the patch name, and a pane that the module leaves out.
    void build_tree() {
        for (const char* line :
             {"window 9 4300 1 100 50 1300 850 UVIWorkstation (x64 bridged)",
              "uia window 100 4300 UVI Workstation", "uia add 101 100 Button Play",
              "uia add 102 100 Slider Volume", "uia add 103 100 Pane Panel", "uia add 104 103 CheckBox Loop",
              "uia add 105 103 ComboBox Mode", "uia add 106 100 Text Label",
              "uia add 107 100 RadioButton Stereo", "uia add 108 100 Edit Search",
              "uia add 109 100 Text Patch", "uia class 109 Static", "uia text 109 Grand Piano"})
            ASSERT_EQ(run.send(line), "") << line;
    }
    void uvi_in_front() {
        // Off the screen's corners, where synthetic key-ups are refused.
        run.send("pointer 500 400");
        run.send("foreground 9");
        ASSERT_TRUE(run.wait_for("sound-start: moduleopen.wav"));
    }
    std::size_t count(const std::string& line) {
        const auto ev = run.events();
        return static_cast<std::size_t>(std::count(ev.begin(), ev.end(), line));
    }
    bool wait_count(const std::string& line, std::size_t n) {
        return run.wait_until([&](const std::vector<std::string>& ev) {
            return static_cast<std::size_t>(std::count(ev.begin(), ev.end(), line)) >= n;
        });
    }

    Installation install;
    VelmoraRun run{install};
    bool ended = false;
};

TEST_F(VelmoraUia, OpensWalksActivatesOncePerPressAndStepsASlider) {
    build_tree();
    uvi_in_front();
    ASSERT_TRUE(run.wait_for("speech: sapi: Refreshing the elements list..."));
    ASSERT_TRUE(run.wait_for("speech: sapi: Refreshing done"));
    ASSERT_TRUE(run.wait_for("speech: sapi: Grand Piano"));

    run.press({tab});
    ASSERT_TRUE(run.wait_for("uia-focus: 102"));
    EXPECT_TRUE(run.wait_for("key-up: 9"));
    // Shift is held until the step is seen: a modifier counts only while it is down.
    run.send("keydown " + std::to_string(shift));
    run.press({tab});
    ASSERT_TRUE(run.wait_for("uia-focus: 101"));
    run.send("keyup " + std::to_string(shift));

    // Return held down invokes the button once; a Tab made while it is still held shows that
    // later passes saw it down.
    run.send("keydown " + std::to_string(enter));
    ASSERT_TRUE(run.wait_for("uia-invoke: 101"));
    ASSERT_TRUE(wait_count("speech: sapi: Refreshing done", 2));
    run.press({tab});
    ASSERT_TRUE(wait_count("uia-focus: 102", 2));
    run.send("keyup " + std::to_string(enter));
    EXPECT_EQ(count("uia-invoke: 101"), 1u);

    // The slider is current: Up adds its small change. The arrow is held down until then, since
    // the pass that made the Tab step may still be under way and would take it for the button.
    run.send("keydown " + std::to_string(up));
    ASSERT_TRUE(run.wait_for("uia-value: 102 51"));
    EXPECT_TRUE(run.wait_for("key-up: 38"));
    run.send("keyup " + std::to_string(up));
    EXPECT_EQ(run.send("uia value 102"), "51\n");
}

TEST_F(VelmoraUia, TitleChangeStopsTheKeyPollingThread) {
    build_tree();
    uvi_in_front();
    ASSERT_TRUE(run.wait_for("speech: sapi: Refreshing done"));
    run.press({tab});
    ASSERT_TRUE(run.wait_for("uia-focus: 102"));

    run.send("window 10 4301 1 0 0 800 600 Notepad");
    run.send("foreground 10");
    ASSERT_TRUE(run.wait_for("sound-start: moduleclose.wav"));
    // A Tab while another window is in front. A key-polling thread still alive would take it and
    // step from the slider to the check box (104). Nothing takes it, so the module built at the
    // next visit finds it pressed since the last query and steps from its first element (102).
    run.press({tab});
    run.send("foreground 9");
    ASSERT_TRUE(wait_count("speech: sapi: Refreshing done", 2));
    ASSERT_TRUE(wait_count("uia-focus: 102", 2));
    EXPECT_EQ(count("uia-focus: 104"), 0u);
}

TEST_F(VelmoraUia, FailedAttachSpeaksOnceAndTheQuitKeyStillWorks) {
    build_tree();
    ASSERT_EQ(run.send("uia fail attach 1"), "");
    uvi_in_front();
    ASSERT_TRUE(run.wait_for("speech: sapi: Can't load the UVIWorkstation module"));
    run.press({tab});
    ASSERT_EQ(quit(), 0);
    // The update check speaks too (nothing answers at the configured service address): only the
    // module's own texts count here.
    std::vector<std::string> spoken;
    for (const auto& e : run.events())
        if (e.rfind("speech: ", 0) == 0 && e != "speech: sapi: Velmora is ready!" &&
            e != "speech: sapi: Velmora is terminated" &&
            e.rfind("speech: sapi: Checking for updates failed", 0) != 0)
            spoken.push_back(e);
    EXPECT_EQ(spoken, std::vector<std::string>{"speech: sapi: Can't load the UVIWorkstation module"});
    EXPECT_EQ(count("uia-focus: 102"), 0u);
    EXPECT_NE(install.log().find("ERROR: Can't load the UVIWorkstation module: "), std::string::npos);
}

}  // namespace
}  // namespace velmora
