#include "platform/sim/sim_desktop.h"

#include <cstring>
#include <span>

namespace platform::sim {
namespace {

std::uint32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// What the simulated sound card reads from a WAV image: its name (INFO/INAM chunk, which the
// project's own sounds carry) and its length.
struct WavInfo {
    bool valid = false;
    std::string name;
    double seconds = 0;
};

WavInfo read_wav(std::span<const std::uint8_t> wav) {
    WavInfo info;
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
        std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return info;
    std::uint32_t byte_rate = 0;
    std::uint32_t data_size = 0;
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        const std::uint32_t size = read_le32(wav, at + 4);
        const std::size_t body = at + 8;
        if (size > wav.size() - body) break;
        if (std::memcmp(wav.data() + at, "fmt ", 4) == 0 && size >= 16) {
            byte_rate = read_le32(wav, body + 8);
        } else if (std::memcmp(wav.data() + at, "data", 4) == 0) {
            data_size = size;
        } else if (std::memcmp(wav.data() + at, "LIST", 4) == 0 && size >= 4 &&
                   std::memcmp(wav.data() + body, "INFO", 4) == 0) {
            std::size_t sub = body + 4;
            while (sub + 8 <= body + size) {
                const std::uint32_t sub_size = read_le32(wav, sub + 4);
                if (sub_size > body + size - (sub + 8)) break;
                if (std::memcmp(wav.data() + sub, "INAM", 4) == 0) {
                    std::string name(reinterpret_cast<const char*>(wav.data() + sub + 8), sub_size);
                    info.name = name.substr(0, name.find('\0'));
                }
                sub += 8 + sub_size + (sub_size & 1);
            }
        }
        at = body + size + (size & 1);
    }
    if (byte_rate == 0) return info;
    info.valid = true;
    info.seconds = static_cast<double>(data_size) / byte_rate;
    if (info.name.empty()) info.name = "unnamed(" + std::to_string(wav.size()) + " bytes)";
    return info;
}


}  // namespace

bool SimDesktop::play_wav(std::span<const std::uint8_t> wav) {
    const WavInfo info = read_wav(wav);
    std::uint64_t mine = 0;
    {
        std::lock_guard lock(mutex_);
        if (!audio_device_ || !info.valid) return false;
        mine = ++sound_generation_;
    }
    changed_.notify_all();  // stops the sound playing
    record("sound-start", info.name);
    std::unique_lock lock(mutex_);
    const bool stopped = changed_.wait_for(lock, std::chrono::duration<double>(info.seconds),
                                           [&] { return sound_generation_ != mine; });
    lock.unlock();
    record(stopped ? "sound-stopped" : "sound-end", info.name);
    return true;
}

void SimDesktop::beep(int frequency, int milliseconds) {
    record("beep", std::to_string(frequency) + " " + std::to_string(milliseconds));
    sleep(milliseconds / 1000.0);
}

void SimDesktop::set_audio_device(bool present) {
    std::lock_guard lock(mutex_);
    audio_device_ = present;
}

}  // namespace platform::sim
