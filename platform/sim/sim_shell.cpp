#include "platform/sim/sim_desktop.h"

namespace platform::sim {

int SimDesktop::run(const std::string& command_line) {
    record("command", command_line);
    std::lock_guard lock(mutex_);
    return command_exit_code_;
}

void SimDesktop::set_command_exit_code(int code) {
    std::lock_guard lock(mutex_);
    command_exit_code_ = code;
}

}  // namespace platform::sim
