#include "platform/win32/sound.h"

#include "platform/win32/win.h"

namespace platform::win32 {

bool Win32SoundPlayer::play_wav(std::span<const std::uint8_t> wav) {
    // PlaySound with no sound at all would stop the one playing instead.
    if (wav.empty()) return false;
    // SND_MEMORY alone: synchronous, and a newer sound of the process cuts this one short.
    return ::PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, SND_MEMORY) != FALSE;
}

void Win32SoundPlayer::beep(int frequency, int milliseconds) {
    if (frequency <= 0 || milliseconds <= 0) return;
    ::Beep(static_cast<DWORD>(frequency), static_cast<DWORD>(milliseconds));
}

}  // namespace platform::win32
