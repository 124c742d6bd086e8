#pragma once

#include <string>

#include "platform/types.h"

namespace platform {

class Pointer {
public:
    virtual ~Pointer() = default;
    virtual Point position() = 0;
    virtual void set_position(Point screen_point) = 0;
    virtual void press(const std::string& button) = 0;
    virtual void release(const std::string& button) = 0;
    // Press and release where the pointer is.
    virtual void click(const std::string& button) = 0;
    virtual void double_click(const std::string& button) = 0;
    virtual bool is_left_down() = 0;
};

}  // namespace platform
