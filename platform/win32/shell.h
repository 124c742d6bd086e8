#pragma once

#include "platform/shell.h"

namespace platform::win32 {

class Win32CommandInterpreter final : public CommandInterpreter {
public:
    int run(const std::string& command_line) override;
};

}  // namespace platform::win32
