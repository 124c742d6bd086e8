#pragma once

#include <optional>
#include <string>

#include "platform/processes.h"
#include "platform/win32/win.h"

namespace platform::win32 {

// The executable file name (without its folder) of an open process, or none with the error code.
std::optional<std::string> executable_file_name(HANDLE process, DWORD& error);

class Win32Processes final : public Processes {
public:
    std::unique_ptr<Process> open(std::uint32_t pid) override;
    std::vector<RunningProcess> running_processes() override;
    std::vector<std::string> own_arguments() override;
};

}  // namespace platform::win32
