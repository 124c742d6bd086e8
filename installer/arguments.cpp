#include "installer/arguments.h"

#include <cstdio>
#include <limits>

#include "common/error.h"

namespace ostrel {
namespace {

const char* const argument_names[] = {"the process id", "the update folder", "the installation folder",
                                      "the auto-start answer"};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A decimal integer as the installer always read it: blanks around it and a sign are allowed,
// nothing else.
std::uint32_t read_pid(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && is_blank(text[first])) ++first;
    while (last > first && is_blank(text[last - 1])) --last;
    bool negative = false;
    if (first < last && (text[first] == '+' || text[first] == '-')) negative = text[first++] == '-';
    if (first == last) throw velmora::Error("the process id " + in_quotes(text) + " is not an integer");
    unsigned long long value = 0;
    for (std::size_t i = first; i < last; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            throw velmora::Error("the process id " + in_quotes(text) + " is not an integer");
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max())
            throw velmora::Error("the process id " + in_quotes(text) + " is out of range");
    }
    if (negative && value != 0) throw velmora::Error("the process id " + in_quotes(text) + " is negative");
    return static_cast<std::uint32_t>(value);
}

void escape_into(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\'') {
            out += "\\'";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
}

}  // namespace

Arguments read_arguments(const std::vector<std::string>& argument_list) {
    const auto argument = [&](std::size_t position) -> const std::string& {
        if (position >= argument_list.size())
            throw velmora::Error("argument " + std::to_string(position) + " (" +
                                 argument_names[position - 1] + ") is missing");
        return argument_list[position];
    };
    Arguments arguments;
    arguments.pid = read_pid(argument(1));
    arguments.temp_path = argument(2);
    arguments.install_dir = argument(3);
    arguments.should_auto_start = argument(4);
    return arguments;
}

std::string argument_list_record(const std::vector<std::string>& argument_list) {
    std::string record = "[";
    for (std::size_t i = 0; i < argument_list.size(); ++i) {
        if (i > 0) record += ", ";
        record += '\'';
        escape_into(record, argument_list[i]);
        record += '\'';
    }
    record += ']';
    return record;
}

std::string in_quotes(std::string_view text) {
    std::string out = "'";
    escape_into(out, text);
    out += '\'';
    return out;
}

}  // namespace ostrel
