#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing {

// A silent 8-bit mono WAV of the given length, named by an INFO/INAM chunk as the project's own
// sounds are, so the simulated sound card can tell which one plays.
inline std::vector<std::uint8_t> named_wav(const std::string& name, double seconds) {
    const std::uint32_t rate = 8000;
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::uint8_t> out;
    auto put = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto le16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    std::string inam = name + '\0';
    if (inam.size() % 2) inam += '\0';
    put("RIFF");
    le32(0);
    put("WAVE");
    put("fmt ");
    le32(16);
    le16(1);
    le16(1);
    le32(rate);
    le32(rate);
    le16(1);
    le16(8);
    put("LIST");
    le32(static_cast<std::uint32_t>(4 + 8 + inam.size()));
    put("INFO");
    put("INAM");
    le32(static_cast<std::uint32_t>(inam.size()));
    put(inam);
    put("data");
    le32(samples);
    out.insert(out.end(), samples, 128);
    const auto riff = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return out;
}

}  // namespace velmora::testing
