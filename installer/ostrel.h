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
// archive of the update folder into "tmp", deletes each archive, then either shows the failed
// extraction tries in boxes or writes "_updater.bat" and starts it. Gives the exit status, 0.
int run_installer(const Facilities& system, const std::vector<std::string>& argument_list,
                  const std::filesystem::path& working_folder);

// The id of the first running process whose executable name contains the name, both compared
// without regard to case; -1 when none does or the processes cannot be walked (logged).
long long process_exists(platform::Processes& processes, const std::string& process_name);

}  // namespace ostrel
