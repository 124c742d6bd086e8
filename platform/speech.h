#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

enum class ScreenReader { nvda, jaws, window_eyes, pc_talker, zdsr, sapi };

const char* screen_reader_name(ScreenReader reader);

// One way of speaking: a screen reader's client or the system synthesizer.
class SpeechChannel {
public:
    virtual ~SpeechChannel() = default;
    virtual bool is_running() = 0;
    // Hands the text over and returns without waiting until it has been spoken.
    virtual void speak(const std::string& text) = 0;
    // Waits, at most `bound`, until the texts handed over have been spoken. Only a voice that
    // speaks inside this process (SAPI) has to be waited for before the process ends; a screen
    // reader speaks on by itself.
    virtual void wait_until_spoken(std::chrono::milliseconds bound) { (void)bound; }
};

class LibraryLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SpeechDrivers {
public:
    virtual ~SpeechDrivers() = default;
    // Loads a screen reader's client library from the given path (made absolute against the
    // working folder; its dependencies are searched in its own folder and the system's).
    // Throws LibraryLoadError when it cannot be loaded.
    virtual std::unique_ptr<SpeechChannel> load_client_library(ScreenReader reader,
                                                               const std::string& path,
                                                               bool cdll) = 0;
    // A screen reader reached through its automation object, or SAPI 5; nullptr when the object
    // cannot be created.
    virtual std::unique_ptr<SpeechChannel> create_automation_output(ScreenReader reader) = 0;
};

}  // namespace platform
