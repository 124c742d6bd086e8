#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora {

// A complete WAV file image: 16-bit PCM mono sine tone with short fades (no clicks), carrying
// `name` in a LIST/INFO/INAM chunk so that players and the simulated sound card can tell it apart.
std::vector<std::uint8_t> make_tone_wav(std::string_view name, double frequency_hz, double seconds,
                                        std::uint32_t sample_rate = 22050);

}  // namespace velmora
