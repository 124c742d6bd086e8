#pragma once

#include <cstdint>
#include <span>

namespace platform {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays a complete WAV image synchronously in the calling thread. A sound started while
    // another plays stops the earlier one, whose call then returns. False when it cannot play.
    virtual bool play_wav(std::span<const std::uint8_t> wav) = 0;
    // Sounds a tone on the system speaker and returns when it has ended.
    virtual void beep(int frequency, int milliseconds) = 0;
};

}  // namespace platform
