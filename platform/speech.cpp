#include "platform/speech.h"

namespace platform {

const char* screen_reader_name(ScreenReader reader) {
    switch (reader) {
        case ScreenReader::nvda: return "nvda";
        case ScreenReader::jaws: return "jaws";
        case ScreenReader::window_eyes: return "window-eyes";
        case ScreenReader::pc_talker: return "pc-talker";
        case ScreenReader::zdsr: return "zdsr";
        case ScreenReader::sapi: return "sapi";
    }
    return "unknown";
}

}  // namespace platform
