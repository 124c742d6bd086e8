#pragma once

#include "platform/sound.h"

namespace platform::win32 {

class Win32SoundPlayer final : public SoundPlayer {
public:
    bool play_wav(std::span<const std::uint8_t> wav) override;
    void beep(int frequency, int milliseconds) override;
};

}  // namespace platform::win32
