#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// The four arguments Velmora's hand-over gives: start "" "<folder>\ostrel.exe" pid "temp_path"
// "install_dir" should_auto_start. Later arguments are ignored.
struct Arguments {
    std::uint32_t pid = 0;
    std::string temp_path;
    std::string install_dir;
    std::string should_auto_start;
};

// Reads the arguments after the program path; throws velmora::Error for a missing one or a pid
// that is not a process id.
Arguments read_arguments(const std::vector<std::string>& argument_list);

// The argument list as one log message: ['C:\\Apps\\ostrel.exe', '4242', ...]. Inside an item a
// backslash and a single quote are escaped with a backslash, and control characters are written
// as escapes (\n, \r, \t, \xNN), so that the record stays on one line.
std::string argument_list_record(const std::vector<std::string>& argument_list);

// The same escapes, for a name shown in an error text, between single quotes.
std::string in_quotes(std::string_view text);

}  // namespace ostrel
