#include "core/sound.h"

#include "common/error.h"
#include "common/exit_request.h"
#include "common/log.h"
#include "common/threads.h"

namespace velmora {

Sounds::Sounds(const Assets& assets, platform::SoundPlayer& player, platform::Dialogs& dialogs)
    : assets_(assets), player_(player), dialogs_(dialogs) {}

const std::vector<std::uint8_t>& Sounds::lookup(const std::string& sound_name, const char* how) const {
    if (auto it = assets_.find(sound_name); it != assets_.end()) return it->second;
    try {
        throw Error("no sound named '" + sound_name + "' in the asset table");
    } catch (const Error&) {
        log::error(std::string("Error playing sound ") + how + ": '" + sound_name + "'", std::current_exception());
    }
    dialogs_.message_box("Your database file is corrupted. Re-downloading the program may fix this problem",
                         "Database Error", platform::mb::ok | platform::mb::icon_error);
    request_exit(1);
}

void Sounds::aplay_memory(const std::string& sound_name) const {
    const auto& wav = lookup(sound_name, "asyncronously");
    // A sound that cannot be played (no audio device) ends its own thread silently.
    start_background_thread("sound " + sound_name, [this, &wav] { player_.play_wav(wav); });
}

void Sounds::play_memory(const std::string& sound_name) const {
    const auto& wav = lookup(sound_name, "syncronously");
    // Without an audio device the sound is only missed; quitting must still end normally.
    if (!player_.play_wav(wav)) log::warning("Could not play sound '" + sound_name + "'");
}

}  // namespace velmora
