#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sim {

// Splits the arguments part of a command line (what follows the program) as the Windows C
// runtime does for main()'s argv: blanks and tabs separate; double quotes group; 2n backslashes
// before a quote give n backslashes and the quote groups, 2n+1 give n backslashes and a literal
// quote; other backslashes are literal; "" inside a quoted part is a literal quote.
std::vector<std::string> split_windows_arguments(std::string_view text);

// A command line of the command interpreter's "start": start ["title"] [/switches] program [arguments];
// the title may also stand among the switches.
struct StartCommand {
    std::string title;
    std::vector<std::string> switches;  // "/max", ...
    std::string program;                // without its quotes
    std::string arguments;              // the rest of the line, word for word
};

// The parts of a "start" line; nothing for any other command line.
std::optional<StartCommand> parse_start_command(std::string_view line);

}  // namespace platform::sim
