#pragma once

#include "platform/pointer.h"

namespace platform::win32 {

// Buttons are named as the user sees them: with the buttons swapped in the system's settings,
// "left" is still the primary button.
class Win32Pointer final : public Pointer {
public:
    Point position() override;
    void set_position(Point screen_point) override;
    void press(const std::string& button) override;
    void release(const std::string& button) override;
    void click(const std::string& button) override;
    void double_click(const std::string& button) override;
    bool is_left_down() override;
};

}  // namespace platform::win32
