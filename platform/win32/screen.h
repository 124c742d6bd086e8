#pragma once

#include "platform/screen.h"

namespace platform::win32 {

class Win32Screen final : public Screen {
public:
    Rect primary_screen() override;
    Image capture(Rect area) override;
};

}  // namespace platform::win32
