#include "appmodules/app_modules.h"

#include <future>
#include <memory>

#include "appmodules/png_file.h"
#include "common/exit_request.h"
#include "common/log.h"
#include "common/threads.h"

namespace velmora {
namespace {

std::string point_text(const platform::Point& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

struct ValueText {
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(const platform::Point& point) const { return point_text(point); }
    std::string operator()(const std::optional<platform::Point>& point) const {
        return point ? point_text(*point) : "()";
    }
    std::string operator()(const Box& box) const {
        return "Box(left=" + std::to_string(box.left) + ", top=" + std::to_string(box.top) +
               ", width=" + std::to_string(box.width) + ", height=" + std::to_string(box.height) + ")";
    }
};

// Fulfils the promise however the speech thread's body ends.
class SignalOnExit {
public:
    explicit SignalOnExit(std::shared_ptr<std::promise<void>> done) : done_(std::move(done)) {}
    ~SignalOnExit() { done_->set_value(); }
    SignalOnExit(const SignalOnExit&) = delete;
    SignalOnExit& operator=(const SignalOnExit&) = delete;

private:
    std::shared_ptr<std::promise<void>> done_;
};

}  // namespace

std::string speech_text(const std::vector<SpeechValue>& values) {
    std::string text;
    for (const auto& value : values) {
        if (&value != &values.front()) text += ' ';
        text += std::visit(ValueText{}, value);
    }
    return text;
}

AppModules::AppModules(platform::Platform& host, const Sounds& sounds, const Settings& settings,
                       HotkeyTable& hotkeys, const SpeechOutput& gui_speech,
                       std::filesystem::path image_folder)
    // Positions are physical pixels only once the process is DPI aware, so this comes first.
    : host((host.desktop.make_dpi_aware(), host)),
      sounds(sounds),
      settings(settings),
      hotkeys(hotkeys),
      speech(host.environment, host.speech),
      gui(host, sounds, gui_speech),
      user32dll(host.keyboard),
      image_folder(std::move(image_folder)),
      primary_screen_at_start(host.screen.primary_screen()) {}

void AppModules::speak_text(const std::string& text) {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    start_background_thread("speech", [this, text, done] {
        SignalOnExit signal(done);
        try {
            speech.speak(text);
        } catch (const ExitRequest&) {
            throw;
        } catch (...) {
            // Speech that fails is only missed.
        }
    });
    finished.wait();
}

void AppModules::report_failure(const std::string& spoken, const std::string& log_message,
                                std::exception_ptr error) {
    sounds.aplay_memory("error.wav");
    speak_text(spoken);
    log::error(log_message, error);
}

void AppModules::image_found() {
    std::optional<platform::Point> first;
    std::optional<platform::Point> second;
    try {
        first = gui.calculate_absolute_pos({}, 160, 114);
        second = gui.calculate_absolute_pos({}, 350, 137);
    } catch (const std::exception&) {
        report_failure("No window in front", "Image capture failed: no foreground window",
                       std::current_exception());
        return;
    }
    platform::Image capture;
    try {
        capture = host.screen.capture(capture_box);
    } catch (const std::exception&) {
        report_failure("Cannot capture the screen", "Image capture failed", std::current_exception());
        return;
    }
    try {
        write_png(image_file(), capture, capture_pixels_per_metre);
    } catch (const std::exception&) {
        report_failure("Cannot save the image", "Image capture failed", std::current_exception());
        return;
    }
    speak(first, second);
}

void AppModules::get_color() {
    platform::Rect screen;
    GreyImage needle;
    try {
        screen = host.screen.primary_screen();
        needle = to_grey(read_png(image_file(), screen.width(), screen.height()));
    } catch (const PngFileMissing&) {
        report_failure("No captured image", "Image search failed", std::current_exception());
        return;
    } catch (const std::exception&) {
        report_failure("The captured image cannot be read", "Image search failed", std::current_exception());
        return;
    }
    GreyImage haystack;
    try {
        haystack = to_grey(host.screen.capture(screen));
    } catch (const std::exception&) {
        report_failure("Cannot capture the screen", "Image search failed", std::current_exception());
        return;
    }
    const auto found = find_image(haystack, needle);
    if (!found) {
        try {
            throw Error(image_file().string() + " is not on the screen");
        } catch (const Error&) {
            report_failure("Image not found", "Image search failed", std::current_exception());
        }
        return;
    }
    const Box box{screen.left + found->x, screen.top + found->y, needle.width, needle.height};
    const platform::Point centre = Gui::calculate_box_center(box.left, box.top, box.width, box.height);
    gui.mouse_click(centre.x, centre.y, "left", false, false);
    speak(box);
}

void AppModules::send_key_up(int vk) { host.keyboard.send_key_up(vk); }

void AppModules::key_up(int vk) {
    const platform::Point at = host.pointer.position();
    const int right = primary_screen_at_start.width() - 1;
    const int bottom = primary_screen_at_start.height() - 1;
    if ((at.x == 0 || at.x == right) && (at.y == 0 || at.y == bottom))
        throw Error("the pointer stands in a corner of the screen (" + std::to_string(at.x) + ", " +
                    std::to_string(at.y) + "): no key-up is sent");
    host.keyboard.send_key_up(vk);
    host.clock.sleep(0.1);
}

}  // namespace velmora
