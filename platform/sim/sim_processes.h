#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/processes.h"

namespace platform::sim {

class SimDesktop;

// The simulated desktop's processes are the machine's real ones: a program run on the simulated
// desktop (Velmora, Ostrel) is a Linux process that another can end. They are seen as Windows
// shows processes: an executable's name carries ".exe" ("velmora" is "velmora.exe"). Ending a
// process is a forced kill and is recorded as a "terminate" event with the process id.
class SimProcesses final : public Processes {
public:
    explicit SimProcesses(SimDesktop& desktop) : desktop_(desktop) {}

    std::unique_ptr<Process> open(std::uint32_t pid) override;
    std::vector<RunningProcess> running_processes() override;
    // The arguments the process was started with (/proc/self/cmdline).
    std::vector<std::string> own_arguments() override;

private:
    SimDesktop& desktop_;
};

// The executable name of a real process as the simulated desktop shows it; throws ProcessError
// when the process is gone.
std::string simulated_executable_name(std::uint32_t pid);

// Starts a program as a process of its own that the caller does not wait for, in the current
// working folder, with the given arguments (argv[0] included) and environment; gives its id.
// Throws ProcessError when it cannot be started.
std::uint32_t start_detached(const std::filesystem::path& executable,
                             const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment);

}  // namespace platform::sim
