#include "core/wav_tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/error.h"

namespace velmora {
namespace {

void put_tag(std::vector<std::uint8_t>& out, std::string_view tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}

void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void patch_le32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> make_tone_wav(std::string_view name, double frequency_hz, double seconds,
                                        std::uint32_t sample_rate) {
    if (!(seconds > 0) || seconds > 60 || !(frequency_hz > 0) || sample_rate == 0)
        throw Error("a tone needs a length up to a minute, a frequency and a sample rate");
    const auto samples = static_cast<std::uint32_t>(std::lround(seconds * sample_rate));
    const std::uint32_t data_size = samples * 2;
    // INAM holds the name with its terminating zero, padded to an even size as RIFF wants.
    const auto name_size = static_cast<std::uint32_t>(name.size() + 1);
    const std::uint32_t name_padded = name_size + (name_size & 1);

    std::vector<std::uint8_t> wav;
    wav.reserve(64 + name_padded + data_size);
    put_tag(wav, "RIFF");
    put_le(wav, 0, 4);  // patched below
    put_tag(wav, "WAVE");

    put_tag(wav, "fmt ");
    put_le(wav, 16, 4);
    put_le(wav, 1, 2);  // PCM
    put_le(wav, 1, 2);  // mono
    put_le(wav, sample_rate, 4);
    put_le(wav, sample_rate * 2, 4);  // byte rate
    put_le(wav, 2, 2);                // block align
    put_le(wav, 16, 2);               // bits per sample

    put_tag(wav, "LIST");
    put_le(wav, 4 + 8 + name_padded, 4);
    put_tag(wav, "INFO");
    put_tag(wav, "INAM");
    put_le(wav, name_size, 4);
    put_tag(wav, name);
    wav.resize(wav.size() + (name_padded - name.size()), 0);

    put_tag(wav, "data");
    put_le(wav, data_size, 4);
    const double fade = std::min(0.01 * sample_rate, samples / 2.0);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double envelope = std::min({1.0, (i + 1) / fade, (samples - i) / fade});
        const double value = 0.5 * envelope * std::sin(2 * std::numbers::pi * frequency_hz * i / sample_rate);
        put_le(wav, static_cast<std::uint32_t>(static_cast<std::int16_t>(std::lround(value * 32767))), 2);
    }
    patch_le32(wav, 4, static_cast<std::uint32_t>(wav.size() - 8));
    return wav;
}

}  // namespace velmora
