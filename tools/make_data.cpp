// Makes data.dat: one synthesized tone per sound the program plays, encrypted with the asset key.
//   make_data --config <velmora.config.json> --out <data.dat>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "core/asset_database.h"
#include "core/config.h"
#include "core/fernet.h"
#include "core/wav_tone.h"

namespace {

struct Tone {
    const char* name;
    double frequency_hz;
    double seconds;
};

// Distinct pitches so each sound is recognisable by ear.
constexpr Tone tones[] = {
    {"start.wav", 660, 0.4},        {"shutdown.wav", 440, 0.3}, {"moduleopen.wav", 880, 0.15},
    {"moduleclose.wav", 587, 0.15}, {"menuopen.wav", 988, 0.1}, {"menuclose.wav", 784, 0.1},
    {"menuclick.wav", 1319, 0.1},   {"error.wav", 220, 0.5},
};

struct Arguments {
    std::filesystem::path config;
    std::filesystem::path out;
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--config") == 0)
            arguments.config = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            arguments.out = argv[i + 1];
        else
            return std::nullopt;
    }
    if (argc % 2 != 1 || arguments.config.empty() || arguments.out.empty()) return std::nullopt;
    return arguments;
}

void make_data(const Arguments& arguments) {
    const velmora::Fernet cipher(velmora::load_config(arguments.config).asset_key);
    std::filesystem::remove(arguments.out);  // a fresh file, never rows added to an old one
    velmora::AssetDatabase db(arguments.out, cipher);
    db.open();
    for (const Tone& tone : tones)
        db.add_asset(tone.name, velmora::make_tone_wav(tone.name, tone.frequency_hz, tone.seconds));
}

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = parse_arguments(argc, argv);
    if (!arguments) {
        std::cerr << "usage: make_data --config <velmora.config.json> --out <data.dat>\n";
        return 2;
    }
    try {
        make_data(*arguments);
    } catch (const std::exception& e) {
        std::cerr << "make_data: " << e.what() << '\n';
        std::error_code ignored;
        std::filesystem::remove(arguments->out, ignored);  // no half-made file for the build to take
        return 1;
    }
    return 0;
}
