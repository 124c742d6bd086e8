#include "platform/sim/sim_desktop.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace platform::sim {
namespace {

std::string point_text(Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

std::uint32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// What the simulated sound card reads from a WAV image: its name (INFO/INAM chunk, which the
// project's own sounds carry) and its length.
struct WavInfo {
    bool valid = false;
    std::string name;
    double seconds = 0;
};

WavInfo read_wav(std::span<const std::uint8_t> wav) {
    WavInfo info;
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
        std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return info;
    std::uint32_t byte_rate = 0;
    std::uint32_t data_size = 0;
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        const std::uint32_t size = read_le32(wav, at + 4);
        const std::size_t body = at + 8;
        if (size > wav.size() - body) break;
        if (std::memcmp(wav.data() + at, "fmt ", 4) == 0 && size >= 16) {
            byte_rate = read_le32(wav, body + 8);
        } else if (std::memcmp(wav.data() + at, "data", 4) == 0) {
            data_size = size;
        } else if (std::memcmp(wav.data() + at, "LIST", 4) == 0 && size >= 4 &&
                   std::memcmp(wav.data() + body, "INFO", 4) == 0) {
            std::size_t sub = body + 4;
            while (sub + 8 <= body + size) {
                const std::uint32_t sub_size = read_le32(wav, sub + 4);
                if (sub_size > body + size - (sub + 8)) break;
                if (std::memcmp(wav.data() + sub, "INAM", 4) == 0) {
                    std::string name(reinterpret_cast<const char*>(wav.data() + sub + 8), sub_size);
                    info.name = name.substr(0, name.find('\0'));
                }
                sub += 8 + sub_size + (sub_size & 1);
            }
        }
        at = body + size + (size & 1);
    }
    if (byte_rate == 0) return info;
    info.valid = true;
    info.seconds = static_cast<double>(data_size) / byte_rate;
    if (info.name.empty()) info.name = "unnamed(" + std::to_string(wav.size()) + " bytes)";
    return info;
}

bool contains(Rect r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

// A client library or automation output of the simulated desktop; it speaks while its screen
// reader is marked as running.
class SimChannel final : public SpeechChannel {
public:
    SimChannel(SimDesktop& desktop, ScreenReader reader) : desktop_(desktop), reader_(reader) {}
    bool is_running() override { return desktop_.reader_running(reader_); }
    void speak(const std::string& text) override {
        desktop_.record("speech", std::string(screen_reader_name(reader_)) + ": " + text);
    }

private:
    SimDesktop& desktop_;
    ScreenReader reader_;
};

class SimHook final : public KeyboardHook {
public:
    SimHook(SimDesktop& desktop, std::uint64_t id) : desktop_(desktop), id_(id) {}
    ~SimHook() override { desktop_.remove_hook(id_); }

private:
    SimDesktop& desktop_;
    std::uint64_t id_;
};

SimDesktop::SimDesktop()
    : platform_{*this, *this, *this, *this, *this, *this, *this, *this, *this, *this},
      pid_(static_cast<std::uint32_t>(::getpid())) {
    set_screen(screen_bounds_, primary_);
}

SimDesktop::~SimDesktop() {
    for (int fd : lock_files_) ::close(fd);
}

// ---- events

void SimDesktop::record(std::string kind, std::string detail) {
    Event event{std::move(kind), std::move(detail)};
    std::function<void(const Event&)> observer;
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        observer = observer_;
    }
    changed_.notify_all();
    if (observer) observer(event);
}

std::vector<Event> SimDesktop::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<Event> SimDesktop::events_of(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    std::vector<Event> found;
    for (const auto& e : events_)
        if (e.kind == kind) found.push_back(e);
    return found;
}

void SimDesktop::clear_events() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

bool SimDesktop::wait_for_event(const std::string& kind, const std::optional<std::string>& detail,
                                std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return std::any_of(events_.begin(), events_.end(), [&](const Event& e) {
            return e.kind == kind && (!detail || e.detail == *detail);
        });
    });
}

void SimDesktop::set_event_observer(std::function<void(const Event&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// ---- dialogs

void SimDesktop::script_box_answer(int answer) {
    std::lock_guard lock(mutex_);
    scripted_answers_.push_back(answer);
}

void SimDesktop::set_interactive_boxes(bool interactive) {
    std::lock_guard lock(mutex_);
    interactive_boxes_ = interactive;
}

std::vector<Box> SimDesktop::open_boxes() const {
    std::lock_guard lock(mutex_);
    std::vector<Box> boxes;
    for (const auto& [id, box] : open_boxes_) boxes.push_back(box);
    return boxes;
}

bool SimDesktop::answer_box(int answer) {
    {
        std::lock_guard lock(mutex_);
        if (open_boxes_.empty()) return false;
        // Boxes are answered oldest first.
        box_answers_[open_boxes_.front().first] = answer;
        open_boxes_.erase(open_boxes_.begin());
    }
    changed_.notify_all();
    return true;
}

int SimDesktop::message_box(const std::string& text, const std::string& caption, unsigned flags) {
    std::ostringstream detail;
    detail << caption << "|" << text << "|0x" << std::hex << flags;
    record("box", detail.str());
    std::unique_lock lock(mutex_);
    if (!scripted_answers_.empty()) {
        const int answer = scripted_answers_.front();
        scripted_answers_.pop_front();
        return answer;
    }
    if (!interactive_boxes_) return answer::ok;
    const std::uint64_t id = next_box_id_++;
    open_boxes_.emplace_back(id, Box{text, caption, flags});
    changed_.notify_all();
    changed_.wait(lock, [&] { return box_answers_.count(id) > 0; });
    const int answer = box_answers_[id];
    box_answers_.erase(id);
    return answer;
}

// ---- single instance

bool SimDesktop::acquire(const std::string& name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    if (const char* configured = std::getenv("VELMORA_SIM_LOCK_DIR")) dir = configured;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            throw std::runtime_error("mutex name holds a character that is not URL-safe");
    const auto file = dir / ("velmora-sim-mutex-" + name);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create the instance lock " + file.string());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        record("mutex", "exists " + name);
        return false;
    }
    std::lock_guard lock(mutex_);
    lock_files_.push_back(fd);
    return true;
}

// ---- sound

bool SimDesktop::play_wav(std::span<const std::uint8_t> wav) {
    const WavInfo info = read_wav(wav);
    std::uint64_t mine = 0;
    {
        std::lock_guard lock(mutex_);
        if (!audio_device_ || !info.valid) return false;
        mine = ++sound_generation_;
    }
    changed_.notify_all();  // stops the sound playing
    record("sound-start", info.name);
    std::unique_lock lock(mutex_);
    const bool stopped = changed_.wait_for(lock, std::chrono::duration<double>(info.seconds),
                                           [&] { return sound_generation_ != mine; });
    lock.unlock();
    record(stopped ? "sound-stopped" : "sound-end", info.name);
    return true;
}

void SimDesktop::beep(int frequency, int milliseconds) {
    record("beep", std::to_string(frequency) + " " + std::to_string(milliseconds));
    sleep(milliseconds / 1000.0);
}

void SimDesktop::set_audio_device(bool present) {
    std::lock_guard lock(mutex_);
    audio_device_ = present;
}

// ---- speech

void SimDesktop::set_reader_running(ScreenReader reader, bool running) {
    std::lock_guard lock(mutex_);
    if (running)
        running_readers_.insert(reader);
    else
        running_readers_.erase(reader);
}

void SimDesktop::set_automation_available(ScreenReader reader, bool available) {
    std::lock_guard lock(mutex_);
    if (available)
        automation_available_.insert(reader);
    else
        automation_available_.erase(reader);
}

bool SimDesktop::reader_running(ScreenReader reader) const {
    std::lock_guard lock(mutex_);
    // SAPI 5 runs whenever its voice object exists.
    return reader == ScreenReader::sapi || running_readers_.count(reader) > 0;
}

std::unique_ptr<SpeechChannel> SimDesktop::load_client_library(ScreenReader reader,
                                                               const std::string& path, bool) {
    // The program builds Windows paths; the simulated file system is this machine's.
    std::string local = path;
    std::replace(local.begin(), local.end(), '\\', '/');
    const auto absolute = std::filesystem::absolute(local);
    record("library-load", path);
    if (!std::filesystem::is_regular_file(absolute))
        throw LibraryLoadError("cannot load " + absolute.string() + ": the file does not exist");
    return std::make_unique<SimChannel>(*this, reader);
}

std::unique_ptr<SpeechChannel> SimDesktop::create_automation_output(ScreenReader reader) {
    std::lock_guard lock(mutex_);
    if (automation_available_.count(reader) == 0) return nullptr;
    return std::make_unique<SimChannel>(*this, reader);
}

// ---- environment and clock

void SimDesktop::set_variable(const std::string& name, std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    variables_[name] = std::move(value);
}

std::optional<std::string> SimDesktop::get_variable(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = variables_.find(name); it != variables_.end()) return it->second;
    }
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

std::string SimDesktop::ansi_to_utf8(std::string_view text) {
    // The simulated system's ANSI code page is ISO 8859-1.
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void SimDesktop::set_process_id(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    pid_ = pid;
}

std::uint32_t SimDesktop::process_id() {
    std::lock_guard lock(mutex_);
    return pid_;
}

std::filesystem::path SimDesktop::temp_folder() { return std::filesystem::temp_directory_path(); }

void SimDesktop::sleep(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// ---- windows

void SimDesktop::put_window(WindowHandle handle, SimWindow window) {
    std::lock_guard lock(mutex_);
    if (windows_.count(handle) == 0) window_order_.push_back(handle);
    windows_[handle] = std::move(window);
}

void SimDesktop::remove_window(WindowHandle handle) {
    std::lock_guard lock(mutex_);
    windows_.erase(handle);
    window_order_.erase(std::remove(window_order_.begin(), window_order_.end(), handle),
                        window_order_.end());
    if (foreground_ == handle) foreground_ = 0;
}

void SimDesktop::set_foreground(WindowHandle handle) {
    std::lock_guard lock(mutex_);
    foreground_ = handle;
}

void SimDesktop::set_process_name(std::uint32_t pid, std::string executable) {
    std::lock_guard lock(mutex_);
    process_names_[pid] = std::move(executable);
}

void SimDesktop::set_desktop_rect(Rect rect) {
    std::lock_guard lock(mutex_);
    desktop_rect_ = rect;
}

bool SimDesktop::dpi_aware() const {
    std::lock_guard lock(mutex_);
    return dpi_aware_;
}

WindowHandle SimDesktop::foreground_window() {
    std::lock_guard lock(mutex_);
    return foreground_;
}

std::string SimDesktop::window_text(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::string() : it->second.title;
}

Rect SimDesktop::window_rect(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) throw WindowError("invalid window handle " + std::to_string(window));
    return it->second.rect;
}

bool SimDesktop::is_window_visible(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it != windows_.end() && it->second.visible;
}

std::vector<WindowHandle> SimDesktop::top_level_windows() {
    std::lock_guard lock(mutex_);
    return window_order_;
}

std::uint32_t SimDesktop::window_process_id(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) throw WindowError("invalid window handle " + std::to_string(window));
    return it->second.pid;
}

Rect SimDesktop::desktop_rect() {
    std::lock_guard lock(mutex_);
    return desktop_rect_;
}

std::string SimDesktop::process_executable_name(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = process_names_.find(pid);
    if (it == process_names_.end()) throw WindowError("no process " + std::to_string(pid));
    return it->second;
}

void SimDesktop::make_dpi_aware() {
    std::lock_guard lock(mutex_);
    dpi_aware_ = true;
}

// ---- keyboard

std::unique_ptr<KeyboardHook> SimDesktop::install_hook(std::function<void(const KeyEvent&)> on_event) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_hook_id_++;
    hooks_[id] = std::move(on_event);
    return std::make_unique<SimHook>(*this, id);
}

void SimDesktop::remove_hook(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    hooks_.erase(id);
}

void SimDesktop::dispatch_key(int vk, bool down, bool injected) {
    std::vector<std::function<void(const KeyEvent&)>> hooks;
    {
        std::lock_guard lock(mutex_);
        if (down)
            keys_down_.insert(vk);
        else
            keys_down_.erase(vk);
        for (const auto& [id, hook] : hooks_) hooks.push_back(hook);
    }
    const KeyEvent event{vk, down, injected};
    for (const auto& hook : hooks) hook(event);
}

void SimDesktop::key_down(int vk, bool injected) { dispatch_key(vk, true, injected); }
void SimDesktop::key_up(int vk, bool injected) { dispatch_key(vk, false, injected); }
void SimDesktop::key_press(int vk) {
    key_down(vk);
    key_up(vk);
}

std::optional<char32_t> SimDesktop::key_character(int vk) {
    // A US layout.
    if (vk >= '0' && vk <= '9') return static_cast<char32_t>(vk);
    if (vk >= 'A' && vk <= 'Z') return static_cast<char32_t>(vk - 'A' + 'a');
    if (vk == 0x20) return U' ';
    static const std::map<int, char32_t> oem = {{0xBA, U';'}, {0xBB, U'='}, {0xBC, U','}, {0xBD, U'-'},
                                                {0xBE, U'.'}, {0xBF, U'/'}, {0xC0, U'`'}, {0xDB, U'['},
                                                {0xDC, U'\\'}, {0xDD, U']'}, {0xDE, U'\''}};
    if (auto it = oem.find(vk); it != oem.end()) return it->second;
    return std::nullopt;
}

bool SimDesktop::is_key_down(int vk) {
    std::lock_guard lock(mutex_);
    return keys_down_.count(vk) > 0;
}

void SimDesktop::send_key_up(int vk) { record("key-up", std::to_string(vk)); }

// ---- pointer

Point SimDesktop::position() {
    std::lock_guard lock(mutex_);
    return pointer_;
}

void SimDesktop::set_position(Point screen_point) {
    {
        std::lock_guard lock(mutex_);
        pointer_ = screen_point;
    }
    record("pointer-move", point_text(screen_point));
}

void SimDesktop::press(const std::string& button) {
    Point at;
    {
        std::lock_guard lock(mutex_);
        if (button == "left") left_down_ = true;
        at = pointer_;
    }
    record("pointer-press", button + " " + point_text(at));
}

void SimDesktop::release(const std::string& button) {
    Point at;
    {
        std::lock_guard lock(mutex_);
        if (button == "left") left_down_ = false;
        at = pointer_;
    }
    record("pointer-release", button + " " + point_text(at));
}

void SimDesktop::click(const std::string& button) { record("click", button + " " + point_text(position())); }

void SimDesktop::double_click(const std::string& button) {
    record("double-click", button + " " + point_text(position()));
}

bool SimDesktop::is_left_down() {
    std::lock_guard lock(mutex_);
    return left_down_;
}

// ---- screen

void SimDesktop::set_screen(Rect bounds, Rect primary) {
    std::lock_guard lock(mutex_);
    screen_bounds_ = bounds;
    primary_ = primary;
    framebuffer_.width = bounds.width();
    framebuffer_.height = bounds.height();
    framebuffer_.rgb.assign(static_cast<std::size_t>(bounds.width()) * bounds.height() * 3, 0);
}

void SimDesktop::fill(Rect area, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::lock_guard lock(mutex_);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            if (!contains(screen_bounds_, x, y)) continue;
            const std::size_t at = (static_cast<std::size_t>(y - screen_bounds_.top) * framebuffer_.width +
                                    (x - screen_bounds_.left)) * 3;
            framebuffer_.rgb[at] = r;
            framebuffer_.rgb[at + 1] = g;
            framebuffer_.rgb[at + 2] = b;
        }
}

void SimDesktop::draw(Point top_left, const Image& image) {
    std::lock_guard lock(mutex_);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int sx = top_left.x + x;
            const int sy = top_left.y + y;
            if (!contains(screen_bounds_, sx, sy)) continue;
            const std::size_t to = (static_cast<std::size_t>(sy - screen_bounds_.top) * framebuffer_.width +
                                    (sx - screen_bounds_.left)) * 3;
            const std::size_t from = (static_cast<std::size_t>(y) * image.width + x) * 3;
            std::copy_n(image.rgb.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        framebuffer_.rgb.begin() + static_cast<std::ptrdiff_t>(to));
        }
}

Rect SimDesktop::primary_screen() {
    std::lock_guard lock(mutex_);
    return primary_;
}

Image SimDesktop::capture(Rect area) {
    std::lock_guard lock(mutex_);
    if (area.width() <= 0 || area.height() <= 0 || area.left < screen_bounds_.left ||
        area.top < screen_bounds_.top || area.right > screen_bounds_.right ||
        area.bottom > screen_bounds_.bottom)
        throw std::runtime_error("the capture area lies outside the screen");
    Image image;
    image.width = area.width();
    image.height = area.height();
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
        const std::size_t from = (static_cast<std::size_t>(area.top - screen_bounds_.top + y) * framebuffer_.width +
                                  (area.left - screen_bounds_.left)) * 3;
        std::copy_n(framebuffer_.rgb.begin() + static_cast<std::ptrdiff_t>(from), image.width * 3,
                    image.rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * image.width * 3));
    }
    return image;
}

}  // namespace platform::sim
