#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

inline constexpr const char* script_file_name = "_updater.bat";

// What the script is made of.
struct ScriptValues {
    std::uint32_t ostrel_id = 0;
    std::string working_folder;  // as the system reports it
    std::string install_dir;     // the third argument, as received
    std::string should_auto_start;
    std::string process_name;  // the executable name of the Velmora that was ended
};

// The text of "_updater.bat" (UTF-8, CR LF line ends, no line end after the last line): wait,
// end Ostrel, move "tmp" into the installation folder, start Velmora again on the answer "y",
// remove "tmp", exit.
//
// The folders and the program name are outside input for the command interpreter, so each is
// written between double quotes with every "%" doubled (no variable is expanded), trailing
// backslashes doubled where a program reads the argument (robocopy would take "C:\" for an
// escaped quote), and the program started with an empty window title before it. A text holding a
// double quote or a control character (a line break ends the command) cannot be quoted: it
// throws velmora::Error and no script is made.
std::string batch_script(const ScriptValues& values);

// The line that starts Velmora again by its executable name, as the script's start line does, for
// the command interpreter's own command line rather than a script. There a percent sign cannot be
// escaped (doubling it works in scripts only), so a name holding "%", a double quote or a control
// character throws velmora::Error.
std::string start_again_command(const std::string& process_name);

}  // namespace ostrel
