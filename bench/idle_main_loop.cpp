// CPU time of Velmora's idle main loop: a pass every 5 ms over an unchanged foreground window,
// with the listener and both command pools idle beside it, on the simulated desktop; and its ratio
// to a bare 5 ms sleep loop measured in the same run.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "appmodules/app_modules.h"
#include "appmodules/menu_modules.h"
#include "core/command_pool.h"
#include "app/main_loop.h"
#include "core/settings.h"
#include "core/sound.h"
#include "core/speech_output.h"
#include "menu/virtual_menu_component.h"
#include "platform/sim/sim_desktop.h"

namespace {

struct Measure {
    long passes = 0;
    double cpu = 0;   // seconds
    double wall = 0;  // seconds
    double cpu_per_minute() const { return cpu * 60.0 / wall; }
    Measure& operator+=(const Measure& other) {
        passes += other.passes;
        cpu += other.cpu;
        wall += other.wall;
        return *this;
    }
};

// Runs the pass for the given wall time and measures the process's CPU time meanwhile.
Measure measure(double seconds, const std::function<void()>& pass) {
    Measure m;
    const std::clock_t cpu_start = std::clock();
    const auto wall_start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - wall_start < std::chrono::duration<double>(seconds)) {
        pass();
        ++m.passes;
    }
    m.cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    return m;
}

void report(const char* name, const Measure& m) {
    std::printf("%s: %ld passes in %.1f s, %.3f CPU seconds per minute (%.2f%% of one core)\n", name,
                m.passes, m.wall, m.cpu_per_minute(), m.cpu * 100.0 / m.wall);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;
    const double seconds = argc > 1 ? std::stod(argv[1]) : 10.0;
    const std::filesystem::path folder = argc > 2 ? argv[2] : VELMORA_BINARY_DIR;

    static platform::sim::SimDesktop sim;
    sim.set_variable("RESOURCE_PATH", folder.string());
    auto& host = sim.platform();
    static Assets assets;
    static Sounds sounds(assets, sim, sim);
    VirtualMenuComponent menu(sim, [] {});
    CommandPool menu_cp;
    SpeechOutput gui_speech(sim, sim);
    Settings settings(sim, std::filesystem::temp_directory_path() / "velmora-bench-settings.json");
    AppModules app_modules(host, sounds, settings, menu.hotkeys, gui_speech);
    SpeechOutput speech(sim, sim);
    MainLoop loop(host, menu, app_modules.gui, sounds, settings, speech, {});

    // An unsupported window in front: nothing is dispatched, as when the user works elsewhere.
    sim.put_window(1, {"Notepad", {0, 0, 800, 600}, true, 1});
    sim.set_foreground(1);
    loop.setup();

    // The absolute figure is mostly the machine's cost of a timer wake-up, which varies with its
    // load; a bare 5 ms sleep loop measured in the same run gives the ratio that says something.
    // The two take turns, one second each, so that both meet the same load.
    Measure bare, idle;
    for (double done = 0; done < seconds; done += 1.0) {
        bare += measure(1.0, [&] { host.clock.sleep(0.005); });
        idle += measure(1.0, [&] {
            loop.pass();
            host.clock.sleep(0.005);
        });
    }
    report("bare 5 ms sleep loop", bare);
    report("idle main loop", idle);
    std::printf("idle main loop / bare sleep loop: %.2f times the CPU time\n",
                idle.cpu_per_minute() / bare.cpu_per_minute());
    std::fflush(stdout);
    std::_Exit(0);
}
