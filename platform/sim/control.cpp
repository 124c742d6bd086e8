#include "platform/sim/control.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/sim/control_automation.h"
#include "platform/sim/sim_desktop.h"

namespace platform::sim {
namespace {

sockaddr_un socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

bool read_line(int fd, std::string& line) {
    line.clear();
    char c = 0;
    while (true) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return !line.empty();
        if (c == '\n') return true;
        line += c;
    }
}

void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::optional<ScreenReader> reader_by_name(const std::string& name) {
    for (auto reader : {ScreenReader::nvda, ScreenReader::jaws, ScreenReader::window_eyes,
                        ScreenReader::pc_talker, ScreenReader::zdsr, ScreenReader::sapi})
        if (name == screen_reader_name(reader)) return reader;
    return std::nullopt;
}

}  // namespace

std::string run_control_command(SimDesktop& desktop, const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::ostringstream out;
    if (verb == "window") {
        WindowHandle handle = 0;
        SimWindow window;
        int visible = 1;
        in >> handle >> window.pid >> visible >> window.rect.left >> window.rect.top >> window.rect.right >>
            window.rect.bottom;
        if (!in) return "error: window HWND PID VISIBLE LEFT TOP RIGHT BOTTOM TITLE";
        window.visible = visible != 0;
        std::getline(in >> std::ws, window.title);
        desktop.put_window(handle, window);
    } else if (verb == "close") {
        WindowHandle handle = 0;
        in >> handle;
        desktop.remove_window(handle);
    } else if (verb == "foreground") {
        WindowHandle handle = 0;
        in >> handle;
        desktop.set_foreground(handle);
    } else if (verb == "keydown" || verb == "keyup" || verb == "key") {
        int vk = 0;
        if (!(in >> vk)) return "error: " + verb + " VK";
        if (verb == "keydown") desktop.key_down(vk);
        if (verb == "keyup") desktop.key_up(vk);
        if (verb == "key") desktop.key_press(vk);
    } else if (verb == "reader") {
        std::string name;
        int running = 0;
        in >> name >> running;
        const auto reader = reader_by_name(name);
        if (!reader) return "error: unknown screen reader " + name;
        desktop.set_reader_running(*reader, running != 0);
    } else if (verb == "audio") {
        int present = 1;
        in >> present;
        desktop.set_audio_device(present != 0);
    } else if (verb == "answer") {
        int answer = 0;
        in >> answer;
        if (!desktop.answer_box(answer)) return "error: no box is open";
    } else if (verb == "boxes") {
        for (const auto& box : desktop.open_boxes()) out << box.caption << "|" << box.text << "\n";
    } else if (verb == "events") {
        // One event a line: line ends inside a detail are written as \n.
        for (const auto& event : desktop.events()) {
            std::string detail;
            for (char c : event.detail) detail += c == '\n' ? std::string("\\n") : std::string(1, c);
            out << event.kind << ": " << detail << "\n";
        }
    } else if (verb == "pointer") {
        Point to;
        if (in >> to.x >> to.y) desktop.set_position(to);
        const Point p = desktop.position();
        out << p.x << " " << p.y << "\n";
    } else if (verb == "fill") {
        Rect area;
        int r = 0, g = 0, b = 0;
        in >> area.left >> area.top >> area.right >> area.bottom >> r >> g >> b;
        desktop.fill(area, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
    } else if (verb == "uia") {
        return run_automation_command(desktop, in);
    } else {
        return "error: unknown command " + verb;
    }
    return out.str();
}

struct ControlServer::State {
    SimDesktop& desktop;
    std::filesystem::path path;
    int listen_fd = -1;
};

ControlServer::ControlServer(SimDesktop& desktop, std::filesystem::path socket_path)
    : state_(std::make_shared<State>(State{desktop, std::move(socket_path)})) {
    std::filesystem::remove(state_->path);
    state_->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = socket_address(state_->path);
    if (state_->listen_fd < 0 ||
        ::bind(state_->listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(state_->listen_fd, 8) != 0)
        throw std::runtime_error("cannot listen on " + state_->path.string());
    // The server lives as long as the process; it shares its state so that it never outlives it.
    std::thread([state = state_] {
        while (true) {
            const int client = ::accept4(state->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            std::thread([state, client] {
                std::string line;
                while (read_line(client, line)) {
                    std::string reply;
                    try {
                        reply = run_control_command(state->desktop, line);
                    } catch (const std::exception& e) {
                        reply = std::string("error: ") + e.what();
                    }
                    if (!reply.empty() && reply.back() != '\n') reply += '\n';
                    write_all(client, reply + ".\n");
                }
                ::close(client);
            }).detach();
        }
    }).detach();
}

ControlServer::~ControlServer() {
    ::shutdown(state_->listen_fd, SHUT_RDWR);
    std::filesystem::remove(state_->path);
}

std::string send_control_command(const std::filesystem::path& socket_path, const std::string& line) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = socket_address(socket_path);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot reach " + socket_path.string());
    }
    write_all(fd, line + "\n");
    std::string reply;
    std::string got;
    while (read_line(fd, got)) {
        if (got == ".") break;
        reply += got + "\n";
    }
    ::close(fd);
    return reply;
}

}  // namespace platform::sim
