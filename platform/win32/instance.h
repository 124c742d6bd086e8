#pragma once

#include <mutex>
#include <vector>

#include "platform/instance.h"

namespace platform::win32 {

class Win32SingleInstance final : public SingleInstance {
public:
    bool acquire(const std::string& name) override;

private:
    std::mutex mutex_;
    // Deliberately never closed: the mutex is held until the system releases it with the
    // process, even if this object goes first.
    std::vector<void*> held_;
};

}  // namespace platform::win32
