#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Environment {
public:
    virtual ~Environment() = default;
    // The variable's value; an empty value counts as set.
    virtual std::optional<std::string> get_variable(const std::string& name) = 0;
    // Text read from a file in the system's ANSI code page, as UTF-8.
    virtual std::string ansi_to_utf8(std::string_view text) = 0;
    // UTF-8 text in the system's OEM code page, in which the command interpreter reads a batch
    // file; throws std::runtime_error for a character the code page lacks (never a look-alike in
    // its place) or malformed UTF-8.
    virtual std::string utf8_to_oem(std::string_view text) = 0;
    virtual std::uint32_t process_id() = 0;
    virtual std::filesystem::path temp_folder() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleep(double seconds) = 0;
};

}  // namespace platform
