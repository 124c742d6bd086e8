#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "appmodules/image_search.h"
#include "appmodules/user32.h"
#include "core/command_pool.h"
#include "core/settings.h"
#include "core/sound.h"
#include "core/speech_output.h"
#include "menu/gui.h"
#include "menu/hotkey_table.h"
#include "platform/platform.h"

namespace velmora {

// A value `speak` can say: a text, a point, a point that failed its bound test, or a box.
using SpeechValue = std::variant<std::string, platform::Point, std::optional<platform::Point>, Box>;

// The texts of the values joined by single blanks: points as "(451, 358)", an empty point as "()",
// boxes as "Box(left=291, top=244, width=201, height=24)".
std::string speech_text(const std::vector<SpeechValue>& values);

// The app-module component: what every app module shares, and the capture, search and speech
// functions that their hot keys reach. Made once at start-up and kept for the whole run.
class AppModules {
public:
    // The captured box of `image_found`, in screen pixels (right and bottom excluded).
    static constexpr platform::Rect capture_box{291, 244, 492, 268};
    // 300 dots per inch.
    static constexpr unsigned capture_pixels_per_metre = 11811;

    // Makes the process DPI aware first, then creates `speech`, `gui` and `cp`. `gui_speech` is the
    // window control component's own speech output, which `gui` uses for its error feedback.
    // "img.png" is kept in `image_folder`; empty means the working folder.
    AppModules(platform::Platform& host, const Sounds& sounds, const Settings& settings, HotkeyTable& hotkeys,
               const SpeechOutput& gui_speech, std::filesystem::path image_folder = {});
    AppModules(const AppModules&) = delete;
    AppModules& operator=(const AppModules&) = delete;

    platform::Platform& host;
    const Sounds& sounds;
    const Settings& settings;
    HotkeyTable& hotkeys;
    SpeechOutput speech;
    Gui gui;
    CommandPool cp;
    User32 user32dll;
    std::filesystem::path image_folder;
    // The primary screen as it was when the component was made.
    const platform::Rect primary_screen_at_start;

    // Speaks the values' joined text on a speech thread of its own and waits for it; a failure
    // of the speech output is swallowed.
    template <typename... Values>
    void speak(const Values&... values) {
        speak_text(speech_text(std::vector<SpeechValue>{SpeechValue(values)...}));
    }
    void speak_text(const std::string& text);

    // Captures `capture_box` into "img.png" and speaks the probe points (160, 114) and (350, 137)
    // of the foreground window as screen points. A failure gives the error sound and a spoken
    // message, is logged, and returns normally.
    void image_found();
    // Finds "img.png" on the primary screen, clicks the centre of the first match and speaks its
    // box. A missing or unreadable image, or no match, gives the error feedback as above.
    void get_color();
    // Sends one synthetic key-up for the virtual-key code.
    void send_key_up(int vk);
    // The UI Automation modules' synthetic key-up: refused with an Error, sending nothing, while
    // the pointer stands on a corner pixel of the primary screen (a way out for a user whose
    // keys run away); pauses 0.1 s after sending.
    void key_up(int vk);

    std::filesystem::path image_file() const { return image_folder / "img.png"; }

private:
    // Error sound, spoken message and log record for a capture or search that could not be done.
    void report_failure(const std::string& spoken, const std::string& log_message, std::exception_ptr error);
};

}  // namespace velmora
