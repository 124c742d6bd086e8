#include "platform/sim/windows_command_line.h"

#include <cctype>

namespace platform::sim {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void skip_blanks(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_blank(text[at])) ++at;
}

// One word of the interpreter's own line: a quoted part (quotes removed) or up to the next blank.
std::string take_word(std::string_view text, std::size_t& at) {
    std::string word;
    if (at < text.size() && text[at] == '"') {
        const auto close = text.find('"', at + 1);
        word = std::string(
            text.substr(at + 1, close == std::string_view::npos ? std::string_view::npos : close - at - 1));
        at = close == std::string_view::npos ? text.size() : close + 1;
        return word;
    }
    while (at < text.size() && !is_blank(text[at])) word += text[at++];
    return word;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::vector<std::string> split_windows_arguments(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (true) {
        skip_blanks(text, at);
        if (at >= text.size()) break;
        std::string argument;
        bool quoted = false;
        while (at < text.size() && (quoted || !is_blank(text[at]))) {
            if (text[at] == '\\') {
                std::size_t backslashes = 0;
                while (at < text.size() && text[at] == '\\') {
                    ++backslashes;
                    ++at;
                }
                if (at < text.size() && text[at] == '"') {
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument += '"';
                        ++at;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
            } else if (text[at] == '"') {
                if (quoted && at + 1 < text.size() && text[at + 1] == '"') {
                    argument += '"';
                    at += 2;
                } else {
                    quoted = !quoted;
                    ++at;
                }
            } else {
                argument += text[at++];
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::optional<StartCommand> parse_start_command(std::string_view line) {
    std::size_t at = 0;
    skip_blanks(line, at);
    if (line.size() - at < 5 || !equals_ignoring_case(line.substr(at, 5), "start")) return std::nullopt;
    at += 5;
    if (at < line.size() && !is_blank(line[at])) return std::nullopt;
    skip_blanks(line, at);
    StartCommand command;
    // The first quoted word before the program is the window title, before the switches or among
    // them ("start /max "" prog.exe" as the installer's script writes it).
    bool titled = false;
    while (at < line.size() && (line[at] == '/' || (line[at] == '"' && !titled))) {
        if (line[at] == '"') {
            command.title = take_word(line, at);
            titled = true;
        } else {
            command.switches.push_back(take_word(line, at));
        }
        skip_blanks(line, at);
    }
    if (at >= line.size()) return std::nullopt;
    command.program = take_word(line, at);
    skip_blanks(line, at);
    command.arguments = std::string(line.substr(at));
    return command;
}

}  // namespace platform::sim
