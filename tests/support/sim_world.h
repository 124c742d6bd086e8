#pragma once

#include <string>

#include "core/sound.h"
#include "platform/sim/sim_desktop.h"
#include "tests/support/wav.h"

namespace velmora::testing {

// The simulated desktop and the program's sounds, shared by the in-process tests. They outlive
// every test: sounds play on detached threads that may still read them after a test has ended, so
// the world is kept reachable on purpose and never destroyed.
struct SimWorld {
    platform::sim::SimDesktop sim;
    Assets assets;
    Sounds sounds{assets, sim, sim};

    SimWorld() {
        // The build puts the three client libraries into its own "speech_libs".
        sim.set_variable("RESOURCE_PATH", std::string(VELMORA_BINARY_DIR));
        for (const char* name : {"start.wav", "shutdown.wav", "moduleopen.wav", "moduleclose.wav", "menuopen.wav",
                                 "menuclose.wav", "menuclick.wav", "error.wav"})
            assets[name] = named_wav(name, 0.01);
    }
    static SimWorld& get() {
        static SimWorld* world = new SimWorld;
        return *world;
    }
};

}  // namespace velmora::testing
