#include "platform/sim/control.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/sim/control_automation.h"
#include "platform/sim/line_reader.h"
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

// Lines from a socket, read in chunks.
LineReader socket_lines(int fd) {
    return LineReader([fd](char* buffer, std::size_t size) -> long {
        while (true) {
            const ssize_t n = ::read(fd, buffer, size);
            if (n >= 0 || errno != EINTR) return static_cast<long>(n);
        }
    });
}

// False when the peer is gone. MSG_NOSIGNAL: a client that hangs up before its reply must not
// end the program with SIGPIPE.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int connect_to(const std::filesystem::path& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = socket_address(socket_path);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot reach " + socket_path.string());
    }
    return fd;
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
                LineReader lines = socket_lines(client);
                std::string line;
                while (lines.next(line)) {
                    std::string reply;
                    try {
                        reply = run_control_command(state->desktop, line);
                    } catch (const std::exception& e) {
                        reply = std::string("error: ") + e.what();
                    }
                    if (!reply.empty() && reply.back() != '\n') reply += '\n';
                    // A client that has hung up gets nothing more.
                    if (!write_all(client, reply + ".\n")) break;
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
    const int fd = connect_to(socket_path);
    std::string reply;
    if (write_all(fd, line + "\n")) {
        LineReader lines = socket_lines(fd);
        std::string got;
        while (lines.next(got)) {
            if (got == ".") break;
            reply += got + "\n";
        }
    }
    ::close(fd);
    return reply;
}

bool send_control_command_and_hang_up(const std::filesystem::path& socket_path, const std::string& line,
                                      std::chrono::milliseconds timeout) {
    const int fd = connect_to(socket_path);
    // Closed for reading first, so that the program's reply finds the client gone.
    ::shutdown(fd, SHUT_RD);
    bool closed = false;
    if (write_all(fd, line + "\n")) {
        pollfd watch{fd, 0, 0};  // POLLHUP comes unasked once the program has closed its side
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!closed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
            closed = ready > 0 && (watch.revents & POLLHUP) != 0;
            if (ready < 0 && errno != EINTR) break;
        }
    }
    ::close(fd);
    return closed;
}

}  // namespace platform::sim
