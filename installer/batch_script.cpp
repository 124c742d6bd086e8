#include "installer/batch_script.h"

#include "common/error.h"
#include "installer/arguments.h"

namespace ostrel {
namespace {

// A double quote or a control character (a line break ends the command) would end a quoted argument.
bool quotable(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

void refuse_unquotable(const std::string& what, const std::string& text) {
    if (!quotable(text))
        throw velmora::Error("refused to write the batch script: " + what + " " + in_quotes(text) +
                             " holds a character that would end its quoted argument");
}

std::string doubled_percents(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// A folder for a line the interpreter reads itself (rmdir).
std::string interpreter_argument(const std::string& what, const std::string& text) {
    refuse_unquotable(what, text);
    return '"' + doubled_percents(text) + '"';
}

// A folder for a program that splits its command line by the C runtime's rules (robocopy):
// backslashes right before the closing quote are doubled, so they stay backslashes.
std::string program_argument(const std::string& what, const std::string& text) {
    refuse_unquotable(what, text);
    std::size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == '\\') ++trailing;
    return '"' + doubled_percents(text) + std::string(trailing, '\\') + '"';
}

}  // namespace

std::string batch_script(const ScriptValues& values) {
    const std::string extraction_folder = values.working_folder + "\\tmp";
    const std::string tabs = "\t\t\t";
    std::string script;
    const auto line = [&](const std::string& text) { script += text + "\r\n"; };
    line("");
    line("@echo off");
    line("timeout 1");
    line("taskkill /t /f /PID " + std::to_string(values.ostrel_id));
    line("robocopy " + program_argument("the extraction folder", extraction_folder) + " " +
         program_argument("the installation folder", values.install_dir) + " /MOVE /E");
    line(tabs);
    if (values.should_auto_start == "y")
        line("start /max \"\" " + interpreter_argument("the program name", values.process_name));
    line("rmdir " + interpreter_argument("the extraction folder", extraction_folder));
    line("exit");
    script += tabs;
    return script;
}

std::string start_again_command(const std::string& process_name) {
    if (!quotable(process_name) || process_name.find('%') != std::string::npos)
        throw velmora::Error("refused to start " + in_quotes(process_name) +
                             " again: its name holds a character that the command line cannot hold");
    return "start /max \"\" \"" + process_name + '"';
}

}  // namespace ostrel
