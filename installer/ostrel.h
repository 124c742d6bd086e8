#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/processes.h"
#include "platform/shell.h"

namespace ostrel {

const char* log_file_name();

// The facilities Ostrel takes from the system.
struct Facilities {
    platform::Dialogs& dialogs;
    platform::Environment& environment;
    platform::Clock& clock;
    platform::CommandInterpreter& shell;
    platform::Processes& processes;
};

// One run of the update installer with its argument list (program path first) in the working
// folder, which holds "Ostrel.log", "tmp" and "_updater.bat": ends Velmora, extracts every
// archive of the update folder into "tmp", deletes each archive, then writes "_updater.bat" and
// starts it. A failure after Velmora was ended (failed extraction tries, or an error that stops
// the run) shows at most ten of the failed tries in boxes, then a box saying that the update
// could not be installed, and starts the untouched Velmora again on the answer "y". A member
// refused for what it is fails once, without further tries. Gives the exit status, 0.
int run_installer(const Facilities& system, const std::vector<std::string>& argument_list,
                  const std::filesystem::path& working_folder);

// The id of the first running process whose executable name contains the name, both compared
// without regard to case; -1 when none does or the processes cannot be walked (logged).
long long process_exists(platform::Processes& processes, const std::string& process_name);

}  // namespace ostrel
