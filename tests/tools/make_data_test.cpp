#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

#include "core/asset_database.h"
#include "core/config.h"
#include "platform/sim/sim_desktop.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const sound_names[] = {"start.wav",    "shutdown.wav",  "moduleopen.wav", "moduleclose.wav",
                                   "menuopen.wav", "menuclose.wav", "menuclick.wav",  "error.wav"};

int run_make_data(const std::string& arguments) {
    const std::string command = std::string("\"") + VELMORA_BINARY_DIR "/make_data\" " + arguments;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | b.at(at + static_cast<std::size_t>(i));
    return value;
}

// What a player needs from one of our sounds: its format, length and INFO name.
struct WavFacts {
    std::uint32_t format = 0, channels = 0, rate = 0, bits = 0, byte_rate = 0;
    double seconds = 0;
    std::string name;
    bool sizes_consistent = false;
};

WavFacts read_wav(const std::vector<std::uint8_t>& wav) {
    WavFacts facts;
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
        std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return facts;
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        const std::string tag(wav.begin() + static_cast<long>(at), wav.begin() + static_cast<long>(at) + 4);
        const std::uint32_t size = le(wav, at + 4, 4);
        const std::size_t body = at + 8;
        if (tag == "fmt ") {
            facts.format = le(wav, body, 2), facts.channels = le(wav, body + 2, 2),
            facts.rate = le(wav, body + 4, 4);
            facts.byte_rate = le(wav, body + 8, 4), facts.bits = le(wav, body + 14, 2);
        } else if (tag == "data" && facts.byte_rate) {
            facts.seconds = static_cast<double>(size) / facts.byte_rate;
        } else if (tag == "LIST" && std::memcmp(wav.data() + body, "INFO", 4) == 0 &&
                   std::memcmp(wav.data() + body + 4, "INAM", 4) == 0) {
            const std::uint32_t name_size = le(wav, body + 8, 4);
            facts.name.assign(wav.begin() + static_cast<long>(body) + 12,
                              wav.begin() + static_cast<long>(body + 12 + name_size));
            if (facts.name.empty() || facts.name.back() != '\0') return facts;  // must end with a zero
            facts.name.pop_back();
        }
        at = body + size + (size & 1);
    }
    facts.sizes_consistent = at == wav.size() && le(wav, 4, 4) == wav.size() - 8;
    return facts;
}

TEST(MakeData, WritesEverySoundAsANamedToneReadableWithTheConfiguredKey) {
    velmora::testing::TempDir folder;
    const fs::path out = folder / "data.dat";
    velmora::testing::write_file(out, "an old data.dat, replaced as a whole");
    const fs::path config = VELMORA_SOURCE_DIR "/config/velmora.config.json";
    ASSERT_EQ(run_make_data("--config " + quoted(config) + " --out " + quoted(out)), 0);

    const velmora::Fernet key(velmora::load_config(config).asset_key);
    velmora::AssetDatabase db(out, key);
    db.open();
    const velmora::Assets assets = db.read_assets();
    ASSERT_EQ(assets.size(), std::size(sound_names));
    for (const char* name : sound_names) {
        ASSERT_EQ(assets.count(name), 1u) << name;
        const WavFacts wav = read_wav(assets.at(name));
        EXPECT_EQ(wav.name, name);
        EXPECT_TRUE(wav.sizes_consistent) << name;
        EXPECT_EQ(wav.format, 1u) << name;
        EXPECT_EQ(wav.channels, 1u) << name;
        EXPECT_EQ(wav.bits, 16u) << name;
        EXPECT_EQ(wav.byte_rate, wav.rate * 2) << name;
        EXPECT_GE(wav.seconds, 0.1) << name;
        EXPECT_LE(wav.seconds, 0.6) << name;
    }
    EXPECT_NEAR(read_wav(assets.at("shutdown.wav")).seconds, 0.3, 0.05);

    platform::sim::SimDesktop desktop;
    ASSERT_TRUE(desktop.play_wav(assets.at("menuclick.wav")));
    EXPECT_TRUE(desktop.wait_for_event("sound-start", "menuclick.wav", std::chrono::milliseconds(0)));
}

TEST(MakeData, FailsWithoutLeavingAFileOnBadArguments) {
    velmora::testing::TempDir folder;
    const fs::path out = folder / "data.dat";
    velmora::testing::write_file(folder / "bad.json", R"({"asset_key": "short"})");
    EXPECT_EQ(run_make_data("--config " + quoted(folder / "bad.json") + " --out " + quoted(out)), 1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(run_make_data("--out " + quoted(out)), 2);
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
