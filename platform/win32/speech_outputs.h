#pragma once

#include <memory>
#include <string>

#include "platform/speech.h"
#include "platform/win32/handles.h"

namespace platform::win32 {

// A screen reader's client library from a path made absolute against the working folder; the
// libraries it needs are searched in its own folder and the system's. Throws LibraryLoadError.
UniqueModule load_client_module(const std::string& path);

// The outputs over a loaded client library. An export the library lacks keeps its output from
// ever running.
std::unique_ptr<SpeechChannel> make_nvda_output(UniqueModule library);
std::unique_ptr<SpeechChannel> make_pc_talker_output(UniqueModule library);
std::unique_ptr<SpeechChannel> make_zdsr_output(UniqueModule library);

// The outputs over automation objects; nullptr when the object cannot be made.
std::unique_ptr<SpeechChannel> make_jaws_output();
std::unique_ptr<SpeechChannel> make_window_eyes_output();
std::unique_ptr<SpeechChannel> make_sapi_output();

}  // namespace platform::win32
