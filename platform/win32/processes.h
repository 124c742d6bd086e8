#pragma once

#include "platform/processes.h"

namespace platform::win32 {

class Win32Processes final : public Processes {
public:
    std::unique_ptr<Process> open(std::uint32_t pid) override;
    std::vector<RunningProcess> running_processes() override;
    std::vector<std::string> own_arguments() override;
};

}  // namespace platform::win32
