#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/sim/control.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

// The simulated desktop as the program's backend. With VELMORA_SIM_CONTROL set, a test or a
// person drives it through that socket and message boxes wait for an answer; with
// VELMORA_SIM_ECHO set, every event is printed on the standard error stream.
class SimBackend final : public Backend {
public:
    SimBackend() {
        if (const char* echo = std::getenv("VELMORA_SIM_ECHO"); echo != nullptr && *echo != '\0')
            desktop_.set_event_observer([](const sim::Event& e) {
                std::fprintf(stderr, "[sim] %s: %s\n", e.kind.c_str(), e.detail.c_str());
            });
        if (const char* control = std::getenv("VELMORA_SIM_CONTROL"); control != nullptr && *control != '\0') {
            desktop_.set_interactive_boxes(true);
            server_ = std::make_unique<sim::ControlServer>(desktop_, control);
        }
    }
    Platform& platform() override { return desktop_.platform(); }

private:
    sim::SimDesktop desktop_;
    std::unique_ptr<sim::ControlServer> server_;
};

}  // namespace

std::unique_ptr<Backend> make_backend() { return std::make_unique<SimBackend>(); }

}  // namespace platform
