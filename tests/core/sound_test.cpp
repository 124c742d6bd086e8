#include "core/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/exit_request.h"
#include "common/log.h"
#include "common/threads.h"
#include "platform/sim/sim_desktop.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets["error.wav"] = testing::named_wav("error.wav", 0.3);
        assets["start.wav"] = testing::named_wav("start.wav", 0.3);
        assets["shutdown.wav"] = testing::named_wav("shutdown.wav", 0.2);
        log::open(dir / "Velmora.log");
    }
    void TearDown() override { log::close(); }

    testing::TempDir dir;
    platform::sim::SimDesktop sim;
    Assets assets;
    Sounds sounds{assets, sim, sim};
};

TEST_F(SoundTest, AplayReturnsAtOnceAndPlaysOnItsOwnThread) {
    const auto before = std::chrono::steady_clock::now();
    sounds.aplay_memory("start.wav");
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
    EXPECT_TRUE(sim.wait_for_event("sound-end", "start.wav", 5s));
}

TEST_F(SoundTest, PlayReturnsWhenTheSoundHasEnded) {
    sounds.play_memory("shutdown.wav");
    const auto events = sim.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, "sound-end");
    EXPECT_EQ(events.back().detail, "shutdown.wav");
}

TEST_F(SoundTest, NewestSoundStopsTheOnePlaying) {
    sounds.aplay_memory("start.wav");
    ASSERT_TRUE(sim.wait_for_event("sound-start", "start.wav", 5s));
    std::this_thread::sleep_for(50ms);
    sounds.aplay_memory("error.wav");
    EXPECT_TRUE(sim.wait_for_event("sound-stopped", "start.wav", 5s));
    EXPECT_TRUE(sim.wait_for_event("sound-end", "error.wav", 5s));
}

TEST_F(SoundTest, MissingNameOnTheCallingThreadLogsShowsTheBoxAndRequestsExit) {
    struct Case {
        bool async;
        const char* record;
    };
    for (const Case c : {Case{true, "ERROR: Error playing sound asyncronously: 'Error.wav'. "},
                         Case{false, "ERROR: Error playing sound syncronously: 'Error.wav'. "}}) {
        sim.clear_events();
        try {
            c.async ? sounds.aplay_memory("Error.wav") : sounds.play_memory("Error.wav");
            FAIL() << "no exit request";
        } catch (const ExitRequest& request) {
            EXPECT_EQ(request.status, 1);
        }
        const auto boxes = sim.events_of("box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].detail,
                  "Database Error|Your database file is corrupted. Re-downloading the program may fix this "
                  "problem|0x10");
        EXPECT_TRUE(sim.events_of("sound-start").empty());
        EXPECT_NE(testing::read_file(dir / "Velmora.log").find(c.record), std::string::npos);
    }
}

TEST_F(SoundTest, MissingNameOnABackgroundThreadEndsOnlyThatThread) {
    std::atomic<bool> after_call{false};
    std::atomic<bool> ended{false};
    start_background_thread("listener", [&] {
        struct Mark {
            std::atomic<bool>& ended;
            ~Mark() { ended = true; }
        } mark{ended};
        sounds.aplay_memory("menuopen.wav");
        after_call = true;
    });
    for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(after_call);
    EXPECT_EQ(sim.events_of("box").size(), 1u);
}

TEST_F(SoundTest, PlayWithoutAnAudioDeviceIsLoggedAndReturns) {
    sim.set_audio_device(false);
    EXPECT_NO_THROW(sounds.play_memory("shutdown.wav"));
    EXPECT_NE(testing::read_file(dir / "Velmora.log").find("WARNING: Could not play sound 'shutdown.wav'"),
              std::string::npos);
}

}  // namespace
}  // namespace velmora
