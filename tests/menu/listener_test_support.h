#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"

namespace velmora::testing {

using namespace std::chrono_literals;

// Records callback calls from any thread, with the thread that made them.
class Recorder {
public:
    std::function<void()> call(std::string name) {
        return [this, name] { add(name); };
    }

    void add(const std::string& name) {
        // Notified under the lock: a test that sees the call may destroy the recorder at once.
        std::lock_guard lock(mutex_);
        calls_.push_back(name);
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
    }

    bool wait_for_count(std::size_t count, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    std::vector<std::thread::id> threads_;
};

inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Opens a fresh log file for one test and closes it again.
class TempLog {
public:
    TempLog()
        : path_(std::filesystem::temp_directory_path() /
                ("velmora_menu_test_" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".log")) {
        log::open(path_);
    }
    ~TempLog() {
        log::close();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TempLog(const TempLog&) = delete;
    TempLog& operator=(const TempLog&) = delete;

    std::string text() const {
        log::flush();
        std::ifstream in(path_);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

private:
    std::filesystem::path path_;
};

}  // namespace velmora::testing
