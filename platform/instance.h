#pragma once

#include <string>

namespace platform {

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // Creates the named mutex with initial ownership and holds it until the process ends.
    // Returns false when a mutex of that name already existed; throws when it cannot be made.
    virtual bool acquire(const std::string& name) = 0;
};

}  // namespace platform
