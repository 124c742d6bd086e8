#pragma once

#include "platform/types.h"

namespace platform {

class Screen {
public:
    virtual ~Screen() = default;
    // The primary screen's rectangle in screen pixels.
    virtual Rect primary_screen() = 0;
    // A capture of a rectangle of the screen; throws when it cannot be taken.
    virtual Image capture(Rect area) = 0;
};

}  // namespace platform
