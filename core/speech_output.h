#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/speech.h"

namespace velmora {

// Joins path parts by the Windows rules: a backslash between two parts, none after a part that
// already ends in a separator, and nothing for an empty first part.
std::string windows_path_join(const std::vector<std::string>& parts);

// Where a screen reader's client library lies: "<RESOURCE_PATH or .>\speech_libs\<libname>".
// The variable is read anew at every call; an empty value counts as set.
std::string library_path(platform::Environment& environment, const std::string& libname);

// Loads a client library from "speech_libs"; a library that cannot be loaded throws
// platform::LibraryLoadError unchanged.
std::unique_ptr<platform::SpeechChannel> load_library(platform::Environment& environment,
                                                      platform::SpeechDrivers& drivers,
                                                      platform::ScreenReader reader,
                                                      const std::string& libname, bool cdll = false);

// Speaks through the first running screen reader, chosen anew for every text: NVDA, JAWS,
// Window-Eyes, PC Talker, ZDSR, then SAPI 5. Safe to call from several threads at once.
class SpeechOutput {
public:
    // Loads the three client libraries (all must be there) and the automation outputs that exist.
    SpeechOutput(platform::Environment& environment, platform::SpeechDrivers& drivers);

    void speak(const std::string& text) const;

    // Waits, at most `bound`, until the last text has been spoken by the output that took it:
    // the system voice lives inside this process and falls silent when it ends.
    void wait_until_spoken(std::chrono::milliseconds bound) const;

private:
    std::vector<std::unique_ptr<platform::SpeechChannel>> outputs_;  // in selection order
    mutable std::atomic<platform::SpeechChannel*> last_{nullptr};    // the output that took the last text
};

}  // namespace velmora
