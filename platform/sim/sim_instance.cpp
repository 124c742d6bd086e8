#include "platform/sim/sim_desktop.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace platform::sim {

bool SimDesktop::acquire(const std::string& name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    if (const char* configured = std::getenv("VELMORA_SIM_LOCK_DIR")) dir = configured;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            throw std::runtime_error("mutex name holds a character that is not URL-safe");
    const auto file = dir / ("velmora-sim-mutex-" + name);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create the instance lock " + file.string());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        record("mutex", "exists " + name);
        return false;
    }
    std::lock_guard lock(mutex_);
    lock_files_.push_back(fd);
    return true;
}

}  // namespace platform::sim
