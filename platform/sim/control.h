#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace platform::sim {

class SimDesktop;

// A line protocol over a local socket through which a test, or a person with `simctl`, drives the
// simulated desktop of a running program: one request line, one reply ending in a line ".".
//   window HWND PID VISIBLE LEFT TOP RIGHT BOTTOM TITLE...   add or change a window
//   close HWND                                              remove a window
//   foreground HWND                                         bring a window to the front
//   keydown VK | keyup VK | key VK                          key events (key = press and release)
//   reader NAME 0|1                                         mark a screen reader running
//   audio 0|1                                               the sound device is there or not
//   answer N                                                answer the oldest open box with N
//   boxes                                                   the open boxes, one a line
//   events                                                  every event so far, "kind: detail"
//   pointer [X Y]                                           the pointer position (moved first when given)
//   fill LEFT TOP RIGHT BOTTOM R G B                        paint the screen
//   uia ...                                                 the UI Automation world (control_automation.h)
class ControlServer {
public:
    ControlServer(SimDesktop& desktop, std::filesystem::path socket_path);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Runs one command against the desktop; the reply's lines without the closing ".".
std::string run_control_command(SimDesktop& desktop, const std::string& line);

// The client side: sends one line and returns the reply (without the closing ".").
// Throws when the program cannot be reached.
std::string send_control_command(const std::filesystem::path& socket_path, const std::string& line);

// Sends one line and hangs up without reading the reply, as an impatient client does. True once
// the program has closed the connection within the time.
bool send_control_command_and_hang_up(const std::filesystem::path& socket_path, const std::string& line,
                                      std::chrono::milliseconds timeout);

}  // namespace platform::sim
