#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/sound.h"

namespace velmora {

// Sounds by lower-case file name, each a complete WAV image.
using Assets = std::map<std::string, std::vector<std::uint8_t>>;

// Plays the program's sounds from the asset table.
class Sounds {
public:
    Sounds(const Assets& assets, platform::SoundPlayer& player, platform::Dialogs& dialogs);

    // Starts the sound on a thread of its own and returns at once.
    void aplay_memory(const std::string& sound_name) const;
    // Plays the sound to its end (or until a newer sound cuts it off).
    void play_memory(const std::string& sound_name) const;

private:
    // The sound's bytes; for a name the table lacks, logs it, shows the database box and ends
    // the calling thread with status 1.
    const std::vector<std::uint8_t>& lookup(const std::string& sound_name, const char* how) const;

    const Assets& assets_;
    platform::SoundPlayer& player_;
    platform::Dialogs& dialogs_;
};

}  // namespace velmora
