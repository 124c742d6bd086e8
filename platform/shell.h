#pragma once

#include <string>

namespace platform {

// The system's command interpreter (the one COMSPEC names).
class CommandInterpreter {
public:
    virtual ~CommandInterpreter() = default;
    // Runs "/c" and the command line through the interpreter in the current working folder and
    // waits until the interpreter has ended; gives its exit code. Throws when the interpreter
    // cannot be started.
    virtual int run(const std::string& command_line) = 0;
};

}  // namespace platform
