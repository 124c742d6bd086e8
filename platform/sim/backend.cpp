#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sim/control.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

// The simulated desktop as the program's backend. With VELMORA_SIM_CONTROL set, a test or a
// person drives it through that socket and message boxes wait for an answer; with
// VELMORA_SIM_ECHO set, every event is printed on the standard error stream; with
// VELMORA_SIM_EVENT_LOG set, every event is appended to that file; VELMORA_SIM_UNREADABLE_WINDOW
// names a window handle whose text cannot be read (a failing system query, for tests).
class SimBackend final : public Backend {
public:
    SimBackend() {
        // A real program hands over to the build's other program, as the real interpreter would.
        desktop_.set_starting_programs(true);
        const char* echo = std::getenv("VELMORA_SIM_ECHO");
        const bool echoing = echo != nullptr && *echo != '\0';
        // Events also go to a file, so that what happened just before the process ended is kept.
        if (const char* file = std::getenv("VELMORA_SIM_EVENT_LOG"); file != nullptr && *file != '\0')
            event_log_ = std::fopen(file, "a");
        if (echoing || event_log_ != nullptr)
            desktop_.set_event_observer([this, echoing](const sim::Event& e) {
                std::string detail;
                for (char c : e.detail) detail += c == '\n' ? std::string("\\n") : std::string(1, c);
                if (echoing) std::fprintf(stderr, "[sim] %s: %s\n", e.kind.c_str(), detail.c_str());
                if (event_log_ != nullptr) {
                    std::lock_guard lock(event_log_mutex_);
                    std::fprintf(event_log_, "%s: %s\n", e.kind.c_str(), detail.c_str());
                    std::fflush(event_log_);
                }
            });
        if (const char* handle = std::getenv("VELMORA_SIM_UNREADABLE_WINDOW");
            handle != nullptr && *handle != '\0')
            desktop_.make_window_text_unreadable(std::strtoull(handle, nullptr, 10));
        if (const char* control = std::getenv("VELMORA_SIM_CONTROL"); control != nullptr && *control != '\0') {
            desktop_.set_interactive_boxes(true);
            server_ = std::make_unique<sim::ControlServer>(desktop_, control);
        }
    }
    Platform& platform() override { return desktop_.platform(); }

private:
    std::FILE* event_log_ = nullptr;
    std::mutex event_log_mutex_;
    sim::SimDesktop desktop_;
    std::unique_ptr<sim::ControlServer> server_;
};

}  // namespace

std::unique_ptr<Backend> make_backend() { return std::make_unique<SimBackend>(); }

}  // namespace platform
