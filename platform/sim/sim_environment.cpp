#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/sim/oem_code_page.h"
#include "platform/sim/sim_desktop.h"

namespace platform::sim {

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

std::string SimDesktop::utf8_to_oem(std::string_view text) { return sim::utf8_to_oem(text); }

void SimDesktop::set_process_id(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    pid_ = pid;
}

std::uint32_t SimDesktop::process_id() {
    std::lock_guard lock(mutex_);
    return pid_;
}

std::filesystem::path SimDesktop::temp_folder() { return std::filesystem::temp_directory_path(); }

void SimDesktop::set_recording_waits(bool recording) {
    std::lock_guard lock(mutex_);
    recording_waits_ = recording;
}

void SimDesktop::sleep(double seconds) {
    bool recording = false;
    {
        std::lock_guard lock(mutex_);
        recording = recording_waits_;
    }
    if (recording) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", seconds);
        record("wait", text);
    }
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace platform::sim
