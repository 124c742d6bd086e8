#pragma once

#include "platform/environment.h"

namespace platform::win32 {

class Win32Environment final : public Environment {
public:
    std::optional<std::string> get_variable(const std::string& name) override;
    std::string ansi_to_utf8(std::string_view text) override;
    std::string utf8_to_oem(std::string_view text) override;
    std::uint32_t process_id() override;
    std::filesystem::path temp_folder() override;
};

class Win32Clock final : public Clock {
public:
    void sleep(double seconds) override;
};

}  // namespace platform::win32
