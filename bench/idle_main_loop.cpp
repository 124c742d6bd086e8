// CPU time of Velmora's idle main loop: a pass every 5 ms over an unchanged foreground window,
// with the listener and both command pools idle beside it, on the simulated desktop.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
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

    const std::clock_t cpu_start = std::clock();
    const auto wall_start = std::chrono::steady_clock::now();
    long passes = 0;
    while (std::chrono::steady_clock::now() - wall_start < std::chrono::duration<double>(seconds)) {
        loop.pass();
        host.clock.sleep(0.005);
        ++passes;
    }
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    std::printf("idle main loop: %ld passes in %.1f s, %.3f CPU seconds per minute (%.2f%% of one core)\n",
                passes, wall, cpu * 60.0 / wall, cpu * 100.0 / wall);
    std::fflush(stdout);
    std::_Exit(0);
}
