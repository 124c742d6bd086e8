#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class ProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One process, held open: while it is held, its id cannot pass to another process.
class Process {
public:
    virtual ~Process() = default;
    virtual std::uint32_t id() const = 0;
    // The executable's file name with its extension, without the folder.
    virtual std::string executable_name() = 0;
    virtual bool is_running() = 0;
    // Ends the process at once, as the system's forced termination does. A process that has
    // already ended is left alone. Throws ProcessError when the system refuses.
    virtual void terminate() = 0;
};

struct RunningProcess {
    std::uint32_t id = 0;
    std::string executable_name;
};

// The processes of the machine.
class Processes {
public:
    virtual ~Processes() = default;
    // Throws ProcessError when there is no such process or it cannot be opened.
    virtual std::unique_ptr<Process> open(std::uint32_t pid) = 0;
    // Every running process, in the system's order; throws ProcessError when they cannot be walked.
    virtual std::vector<RunningProcess> running_processes() = 0;
    // This process's command line as the system splits it, program path first, in UTF-8.
    virtual std::vector<std::string> own_arguments() = 0;
};

}  // namespace platform
