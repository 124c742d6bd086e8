#include "platform/win32/speech_drivers.h"

#include "platform/win32/speech_outputs.h"

namespace platform::win32 {

std::unique_ptr<SpeechChannel> Win32SpeechDrivers::load_client_library(ScreenReader reader,
                                                                       const std::string& path,
                                                                       bool /*cdll*/) {
    // The C and the standard convention are one and the same on x64: the flag changes nothing.
    switch (reader) {
        case ScreenReader::nvda:
            return make_nvda_output(load_client_module(path));
        case ScreenReader::pc_talker:
            return make_pc_talker_output(load_client_module(path));
        case ScreenReader::zdsr:
            return make_zdsr_output(load_client_module(path));
        case ScreenReader::jaws:
        case ScreenReader::window_eyes:
        case ScreenReader::sapi:
            break;
    }
    throw LibraryLoadError(std::string(screen_reader_name(reader)) + " has no client library");
}

std::unique_ptr<SpeechChannel> Win32SpeechDrivers::create_automation_output(ScreenReader reader) {
    switch (reader) {
        case ScreenReader::jaws:
            return make_jaws_output();
        case ScreenReader::window_eyes:
            return make_window_eyes_output();
        case ScreenReader::sapi:
            return make_sapi_output();
        case ScreenReader::nvda:
        case ScreenReader::pc_talker:
        case ScreenReader::zdsr:
            break;
    }
    return nullptr;
}

}  // namespace platform::win32
