#include <filesystem>

#include "common/threads.h"
#include "installer/ostrel.h"
#include "platform/platform.h"

// Ostrel, the update installer: started by Velmora's hand-over in Velmora's working folder.
int main() {
    const auto backend = platform::make_backend();
    auto& platform = backend->platform();
    velmora::run_main_thread([&] {
        const ostrel::Facilities system{platform.dialogs, platform.environment, platform.clock,
                                        platform.shell, platform.processes};
        return ostrel::run_installer(system, platform.processes.own_arguments(),
                                     std::filesystem::current_path());
    });
}
