#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/control.h"
#include "platform/sim/child_process.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {

inline const std::filesystem::path binary_dir = VELMORA_BINARY_DIR;

// An installation folder made like the build's: data.dat, configuration and speech_libs; in a
// fresh temporary folder, or in the folders `below` it.
class Installation {
public:
    explicit Installation(const std::filesystem::path& below = {})
        : path_(below.empty() ? dir_.path() : dir_.path() / below) {
        std::filesystem::create_directories(path_);
        for (const char* file : {"data.dat", "velmora.config.json", "ca.pem"})
            std::filesystem::copy_file(binary_dir / file, path_ / file);
        std::filesystem::copy(binary_dir / "speech_libs", path_ / "speech_libs");
        std::filesystem::create_directories(path_ / "locks");
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::string log() const { return read_file(path_ / "Velmora.log"); }

private:
    TempDir dir_;
    std::filesystem::path path_;
};

// One run of the real velmora binary on the simulated desktop, driven through its control socket.
class VelmoraRun {
public:
    explicit VelmoraRun(const Installation& installation, const std::string& name = "velmora",
                        std::map<std::string, std::string> environment = {})
        : socket_(installation / (name + ".sock")),
          event_log_(installation / (name + ".events")),
          program_(binary_dir / "velmora", installation.path(),
                   with_control(std::move(environment), socket_, event_log_, installation / "locks")) {}

    int pid() const { return program_.pid(); }

    // Sends one control command; waits for the program to listen first.
    std::string send(const std::string& line) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            try {
                return platform::sim::send_control_command(socket_, line);
            } catch (const std::exception&) {
                if (std::chrono::steady_clock::now() > until || program_.wait(std::chrono::milliseconds(0)))
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    // Sends one command and hangs up before the reply; true once the program has closed the
    // connection.
    bool send_and_hang_up(const std::string& line) {
        send("pointer");  // the program listens
        return platform::sim::send_control_command_and_hang_up(socket_, line, std::chrono::seconds(20));
    }

    // Every event so far, "kind: detail"; read from the event file, so it works after the end too.
    std::vector<std::string> events() const {
        std::vector<std::string> lines;
        std::istringstream in(read_file(event_log_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Waits until an event line equal to `line` has been recorded.
    bool wait_for(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return wait_until([&](const std::vector<std::string>& ev) {
            return std::find(ev.begin(), ev.end(), line) != ev.end();
        }, timeout);
    }

    bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (done(events())) return true;
            if (program_.wait(std::chrono::milliseconds(0))) return done(events());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Presses a combination: every key down in order, then up in reverse.
    void press(const std::vector<int>& keys) {
        for (int vk : keys) send("keydown " + std::to_string(vk));
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) send("keyup " + std::to_string(*it));
    }

    // Ctrl+Alt+Q. Velmora may end before the keys come up again.
    void quit() {
        for (int vk : {0xA2, 0xA4, int{'Q'}}) send("keydown " + std::to_string(vk));
        for (int vk : {int{'Q'}, 0xA4, 0xA2}) {
            try {
                send("keyup " + std::to_string(vk));
            } catch (const std::exception&) {
                if (!program_.wait(std::chrono::milliseconds(0))) throw;
                return;
            }
        }
    }

    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return program_.wait(timeout);
    }

private:
    static std::map<std::string, std::string> with_control(std::map<std::string, std::string> environment,
                                                           const std::filesystem::path& socket,
                                                           const std::filesystem::path& event_log,
                                                           const std::filesystem::path& locks) {
        environment["VELMORA_SIM_CONTROL"] = socket.string();
        environment["VELMORA_SIM_EVENT_LOG"] = event_log.string();
        environment["VELMORA_SIM_LOCK_DIR"] = locks.string();
        return environment;
    }

    std::filesystem::path socket_;
    std::filesystem::path event_log_;
    platform::sim::ChildProcess program_;
};

}  // namespace velmora::testing
