#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <filesystem>

namespace platform::sim {

// A client library or automation output of the simulated desktop; it speaks while its screen
// reader is marked as running.
class SimChannel final : public SpeechChannel {
public:
    SimChannel(SimDesktop& desktop, ScreenReader reader) : desktop_(desktop), reader_(reader) {}
    bool is_running() override { return desktop_.reader_running(reader_); }
    void speak(const std::string& text) override {
        desktop_.record("speech", std::string(screen_reader_name(reader_)) + ": " + text);
    }
    // The simulated voices have spoken a text as soon as they have it; the wait is recorded.
    void wait_until_spoken(std::chrono::milliseconds bound) override {
        desktop_.record("speech-wait",
                        std::string(screen_reader_name(reader_)) + ": " + std::to_string(bound.count()));
    }

private:
    SimDesktop& desktop_;
    ScreenReader reader_;
};


void SimDesktop::set_reader_running(ScreenReader reader, bool running) {
    std::lock_guard lock(mutex_);
    if (running)
        running_readers_.insert(reader);
    else
        running_readers_.erase(reader);
}

void SimDesktop::set_automation_available(ScreenReader reader, bool available) {
    std::lock_guard lock(mutex_);
    if (available)
        automation_available_.insert(reader);
    else
        automation_available_.erase(reader);
}

bool SimDesktop::reader_running(ScreenReader reader) const {
    std::lock_guard lock(mutex_);
    // SAPI 5 runs whenever its voice object exists.
    return reader == ScreenReader::sapi || running_readers_.count(reader) > 0;
}

std::unique_ptr<SpeechChannel> SimDesktop::load_client_library(ScreenReader reader,
                                                               const std::string& path, bool) {
    // The program builds Windows paths; the simulated file system is this machine's.
    std::string local = path;
    std::replace(local.begin(), local.end(), '\\', '/');
    const auto absolute = std::filesystem::absolute(local);
    record("library-load", path);
    if (!std::filesystem::is_regular_file(absolute))
        throw LibraryLoadError("cannot load " + absolute.string() + ": the file does not exist");
    return std::make_unique<SimChannel>(*this, reader);
}

std::unique_ptr<SpeechChannel> SimDesktop::create_automation_output(ScreenReader reader) {
    std::lock_guard lock(mutex_);
    if (automation_available_.count(reader) == 0) return nullptr;
    return std::make_unique<SimChannel>(*this, reader);
}

}  // namespace platform::sim
