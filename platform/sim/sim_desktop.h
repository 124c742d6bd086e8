#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim_automation.h"
#include "platform/sim/sim_processes.h"

namespace platform::sim {

// One thing the program did, as the simulated desktop saw it.
struct Event {
    std::string kind;    // "speech", "sound-start", "box", "click", ...
    std::string detail;  // kind-specific text
};

struct SimWindow {
    std::string title;
    Rect rect;
    bool visible = true;
    std::uint32_t pid = 0;
};

struct Box {
    std::string text;
    std::string caption;
    unsigned flags = 0;
};

// An in-memory desktop: windows, keyboard, pointer, screen, sound, speech and dialogs. It records
// what the program does and lets a test change the world. All members are safe to call from any
// thread.
class SimDesktop final : public Dialogs,
                         public SingleInstance,
                         public SoundPlayer,
                         public SpeechDrivers,
                         public Environment,
                         public Clock,
                         public Desktop,
                         public Keyboard,
                         public Pointer,
                         public Screen,
                         public CommandInterpreter {
public:
    SimDesktop();
    ~SimDesktop() override;

    Platform& platform() { return platform_; }
    // The simulated UI Automation world.
    SimAutomation& automation() { return automation_; }

    // ---- what the program did. The latest events are kept, up to this many: a long run by hand
    // must not fill the memory (the event file of the backend keeps every event).
    static constexpr std::size_t event_history_limit = 20000;
    std::vector<Event> events() const;
    std::vector<Event> events_of(const std::string& kind) const;
    void clear_events();
    // Waits until an event of the kind (and, when given, with that detail) has been recorded.
    bool wait_for_event(const std::string& kind, const std::optional<std::string>& detail,
                        std::chrono::milliseconds timeout) const;
    // Called for every event as it is recorded (used to echo events by hand).
    void set_event_observer(std::function<void(const Event&)> observer);

    // ---- dialogs
    // Answers given to the next boxes, in order. Without a scripted answer a box is answered
    // with OK at once, unless boxes are interactive: then it waits for answer_box().
    void script_box_answer(int answer);
    void set_interactive_boxes(bool interactive);
    std::vector<Box> open_boxes() const;
    bool answer_box(int answer);

    // ---- sound and speech
    void set_audio_device(bool present);
    void set_reader_running(ScreenReader reader, bool running);
    void set_automation_available(ScreenReader reader, bool available);

    // ---- environment
    void set_variable(const std::string& name, std::optional<std::string> value);
    // Records every wait of the clock as a "wait" event (seconds, exactly); off at first, since
    // the main loop waits every 5 ms.
    void set_recording_waits(bool recording);
    void set_process_id(std::uint32_t pid);

    // ---- windows
    void put_window(WindowHandle handle, SimWindow window);
    void remove_window(WindowHandle handle);
    void set_foreground(WindowHandle handle);
    void set_process_name(std::uint32_t pid, std::string executable);
    void set_desktop_rect(Rect rect);
    bool dpi_aware() const;
    // The text of the window with this handle cannot be read: window_text throws WindowError, as
    // a failing query of the real system would.
    void make_window_text_unreadable(WindowHandle handle);

    // ---- keyboard
    // Without a time stamp, each event gets one later than any before it; AltGr's left Ctrl and
    // right Alt are two events given the same time stamp.
    void key_down(int vk, bool injected = false, std::optional<std::uint32_t> time = {});
    void key_up(int vk, bool injected = false, std::optional<std::uint32_t> time = {});
    void key_press(int vk);

    // ---- screen
    // The virtual screen: the framebuffer covers `bounds` (which may start at negative
    // coordinates); the primary screen is part of it. The framebuffer, black at first, is made
    // when something first draws on the screen or captures it.
    void set_screen(Rect bounds, Rect primary);
    // Paints the part of the area that lies on the screen.
    void fill(Rect area, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void draw(Point top_left, const Image& image);
    bool framebuffer_made() const;

    // Dialogs
    int message_box(const std::string& text, const std::string& caption, unsigned flags) override;
    // Records the owner ("box-owner" event, the handle in decimal), then shows the box as above.
    int owned_message_box(WindowHandle owner, const std::string& text, const std::string& caption,
                          unsigned flags) override;
    // SingleInstance: a real lock file, so that two processes on one machine see each other.
    bool acquire(const std::string& name) override;
    // SoundPlayer
    bool play_wav(std::span<const std::uint8_t> wav) override;
    void beep(int frequency, int milliseconds) override;
    // SpeechDrivers
    std::unique_ptr<SpeechChannel> load_client_library(ScreenReader reader, const std::string& path,
                                                       bool cdll) override;
    std::unique_ptr<SpeechChannel> create_automation_output(ScreenReader reader) override;
    // Environment
    std::optional<std::string> get_variable(const std::string& name) override;
    std::string ansi_to_utf8(std::string_view text) override;
    std::string utf8_to_oem(std::string_view text) override;
    std::uint32_t process_id() override;
    std::filesystem::path temp_folder() override;
    // Clock
    void sleep(double seconds) override;
    // Desktop
    WindowHandle foreground_window() override;
    std::string window_text(WindowHandle window) override;
    Rect window_rect(WindowHandle window) override;
    bool is_window_visible(WindowHandle window) override;
    std::vector<WindowHandle> top_level_windows() override;
    std::uint32_t window_process_id(WindowHandle window) override;
    Rect desktop_rect() override;
    std::string process_executable_name(std::uint32_t pid) override;
    void make_dpi_aware() override;
    // Keyboard
    std::unique_ptr<KeyboardHook> install_hook(std::function<void(const KeyEvent&)> on_event) override;
    std::optional<char32_t> key_character(int vk) override;
    bool is_key_down(int vk) override;
    AsyncKeyState async_key_state(int vk) override;
    // Records a "key-up" event and releases the key, as an injected event.
    void send_key_up(int vk) override;
    // Pointer
    Point position() override;
    void set_position(Point screen_point) override;
    void press(const std::string& button) override;
    void release(const std::string& button) override;
    void click(const std::string& button) override;
    void double_click(const std::string& button) override;
    bool is_left_down() override;
    // Screen
    Rect primary_screen() override;
    Image capture(Rect area) override;
    // CommandInterpreter: records the command line ("command" event) and gives the scripted exit
    // code (0 unless set). A "start" line of a batch file in the working folder records each of
    // its lines as the interpreter reads them, in the OEM code page ("batch-line" events, as
    // UTF-8); nothing of the batch file is run. Once set_starting_programs(true) was called, a
    // "start" line whose program is one of this build's programs ("<folder>\ostrel.exe" is the
    // build's ostrel) launches it for real, with the arguments split by the Windows rules, and
    // records "process-start" with its id; otherwise the line is only recorded, so that a test
    // never lets a real program loose on the machine's processes by accident.
    int run(const std::string& command_line) override;
    void set_command_exit_code(int code);
    void set_starting_programs(bool starting);

    void record(std::string kind, std::string detail);

private:
    friend class SimHook;
    friend class SimChannel;
    void remove_hook(std::uint64_t id);
    bool reader_running(ScreenReader reader) const;
    void dispatch_key(int vk, bool down, bool injected, std::optional<std::uint32_t> time);
    // Under the lock: the key, and the generic Shift, Ctrl or Alt code of a left or right one,
    // were pressed since their last query.
    void note_key_pressed(int vk);
    // The framebuffer, made on first use; called with the lock held.
    Image& framebuffer();

    SimAutomation automation_{*this};
    SimProcesses processes_{*this};
    Platform platform_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;

    std::deque<Event> events_;
    std::function<void(const Event&)> observer_;

    std::deque<int> scripted_answers_;
    bool interactive_boxes_ = false;
    std::vector<std::pair<std::uint64_t, Box>> open_boxes_;
    std::map<std::uint64_t, int> box_answers_;
    std::uint64_t next_box_id_ = 1;

    bool audio_device_ = true;
    std::uint64_t sound_generation_ = 0;
    std::set<ScreenReader> running_readers_;
    std::set<ScreenReader> automation_available_{ScreenReader::sapi};

    std::map<std::string, std::optional<std::string>> variables_;
    bool recording_waits_ = false;
    std::uint32_t pid_;
    std::vector<int> lock_files_;

    std::vector<WindowHandle> window_order_;
    std::map<WindowHandle, SimWindow> windows_;
    std::set<WindowHandle> unreadable_windows_;
    WindowHandle foreground_ = 0;
    std::map<std::uint32_t, std::string> process_names_;
    Rect desktop_rect_{0, 0, 1920, 1080};
    bool dpi_aware_ = false;

    std::map<std::uint64_t, std::function<void(const KeyEvent&)>> hooks_;
    std::uint64_t next_hook_id_ = 1;
    std::set<int> keys_down_;
    std::set<int> pressed_since_query_;
    std::uint32_t last_key_time_ = 0;

    Point pointer_{0, 0};
    bool left_down_ = false;

    Rect screen_bounds_{0, 0, 1920, 1080};
    Rect primary_{0, 0, 1920, 1080};
    Image framebuffer_;

    int command_exit_code_ = 0;
    bool starting_programs_ = false;
};

}  // namespace platform::sim
