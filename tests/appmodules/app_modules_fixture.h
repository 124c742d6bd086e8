#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appmodules/app_modules.h"
#include "common/log.h"
#include "core/settings.h"
#include "core/sound.h"
#include "core/speech_output.h"
#include "menu/hotkey_table.h"
#include "platform/sim/sim_desktop.h"
#include "tests/support/sim_world.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav.h"

namespace velmora::testing {

using namespace std::chrono_literals;

inline constexpr platform::WindowHandle plugin_window = 1;
// The plug-in window in front: 1200 by 800 pixels at (100, 50).
inline constexpr platform::Rect plugin_rect{100, 50, 1300, 850};

class AppModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.set_screen({0, 0, 1920, 1080}, {0, 0, 1920, 1080});
        for (platform::WindowHandle h : {1, 2, 3}) sim.remove_window(h);
        place_window(plugin_rect);
        sim.set_foreground(plugin_window);
        sim.set_position({0, 0});
        log::open(dir / "Velmora.log");
        sim.clear_events();
    }
    void TearDown() override {
        drain();
        settle_sounds();
        log::close();
    }

    void place_window(platform::Rect rect) {
        sim.put_window(plugin_window, {"Kontakt (x64 bridged)", rect, true, 0});
    }

    // Waits until the pool has run everything queued so far, and what that queued in turn (an
    // item activation queues the queuing method, which queues the worker).
    void drain() {
        for (int round = 0; round < 2; ++round) {
            std::promise<void> reached;
            app->cp.queue_command([&] { reached.set_value(); });
            ASSERT_EQ(reached.get_future().wait_for(10s), std::future_status::ready);
        }
    }

    // Holds the pool until the returned promise is fulfilled.
    std::shared_ptr<std::promise<void>> block_pool() {
        auto gate = std::make_shared<std::promise<void>>();
        auto opened = std::make_shared<std::shared_future<void>>(gate->get_future().share());
        app->cp.queue_command([opened] { opened->wait(); });
        return gate;
    }

    // Lets every sound started so far play out, so that none spills into the next test. Ends whose
    // start was cleared from the record are ignored.
    void settle_sounds() {
        const auto playing = [&] {
            std::map<std::string, int> pending;
            for (const auto& e : sim.events()) {
                if (e.kind == "sound-start") ++pending[e.detail];
                if ((e.kind == "sound-end" || e.kind == "sound-stopped") && pending[e.detail] > 0)
                    --pending[e.detail];
            }
            for (const auto& [name, count] : pending)
                if (count > 0) return true;
            return false;
        };
        // A sound thread that has not begun yet shows no start; a few quiet polls cover it.
        for (int quiet = 0, tries = 0; quiet < 3 && tries < 500; ++tries) {
            std::this_thread::sleep_for(10ms);
            quiet = playing() ? 0 : quiet + 1;
        }
    }

    std::vector<std::string> sounds_started() {
        std::vector<std::string> names;
        for (const auto& e : sim.events_of("sound-start")) names.push_back(e.detail);
        return names;
    }

    // What the program did to the plug-in, in order: clicks, the drags' press, moves and release,
    // speech ("say ..." without the speech output's name) and tones. Pointer moves outside a drag
    // depend on where the pointer was, so they are left out.
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        bool held = false;
        for (const auto& e : sim.events()) {
            if (e.kind == "click") {
                out.push_back("click " + e.detail);
            } else if (e.kind == "pointer-press") {
                held = true;
                out.push_back("press " + e.detail);
            } else if (e.kind == "pointer-release") {
                held = false;
                out.push_back("release " + e.detail);
            } else if (e.kind == "pointer-move" && held) {
                out.push_back("move " + e.detail);
            } else if (e.kind == "speech") {
                out.push_back("say " + e.detail.substr(e.detail.find(": ") + 2));
            } else if (e.kind == "beep") {
                out.push_back("beep " + e.detail);
            }
        }
        return out;
    }

    std::string log_text() {
        log::flush();
        return read_file(dir / "Velmora.log");
    }

    SimWorld& world = SimWorld::get();
    platform::sim::SimDesktop& sim = world.sim;
    TempDir dir;
    Settings settings{sim, dir / "settings.json"};
    HotkeyTable hotkeys;
    SpeechOutput gui_speech{sim, sim};
    std::unique_ptr<AppModules> app =
        std::make_unique<AppModules>(sim.platform(), world.sounds, settings, hotkeys, gui_speech, dir.path());
};

}  // namespace velmora::testing
