#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/sim/sim_desktop.h"

namespace velmora::testing {

// The simulated interpreter starts programs in the current working folder, as "start" does: this
// changes it for as long as the object lives.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(before_); }

private:
    std::filesystem::path before_;
};

// A program that a simulated interpreter started: not the test's child, so it is watched through
// /proc, and ended when the test is over.
class StartedProgram {
public:
    // The one program that this interpreter started.
    explicit StartedProgram(platform::sim::SimDesktop& interpreter)
        : StartedProgram(interpreter.platform().processes, only_start(interpreter)) {}
    // A program started elsewhere, by its "process-start" event's id.
    StartedProgram(platform::Processes& processes, std::uint32_t pid) : processes_(processes), pid_(pid) {}
    ~StartedProgram() {
        try {
            processes_.open(pid_)->terminate();
        } catch (const std::exception&) {
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    std::uint32_t pid() const { return pid_; }
    bool wait_for_end() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            try {
                if (!processes_.open(pid_)->is_running()) return true;
            } catch (const platform::ProcessError&) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    static std::uint32_t only_start(const platform::sim::SimDesktop& interpreter) {
        const auto started = interpreter.events_of("process-start");
        if (started.size() != 1) throw std::runtime_error("no program was started");
        return static_cast<std::uint32_t>(std::stoul(started[0].detail));
    }

    platform::Processes& processes_;
    std::uint32_t pid_ = 0;
};

}  // namespace velmora::testing
