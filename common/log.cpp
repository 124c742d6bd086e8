#include "common/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>

#include "common/error.h"
#include "common/utf8.h"

namespace velmora::log {
namespace {

std::mutex log_mutex;
std::unique_ptr<std::ofstream> log_file;

void write(const std::string& level, const std::string& message, const std::string* trace) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::lock_guard lock(log_mutex);
    if (log_file == nullptr) return;
    // std::localtime shares a buffer between threads; the lock above covers it.
    const std::tm local = *std::localtime(&seconds);
    std::string line = format_record(level, message, local, millis);
    line += '\n';
    if (trace != nullptr && !trace->empty()) {
        line += *trace;
        if (trace->back() != '\n') line += '\n';
    }
    log_file->write(line.data(), static_cast<std::streamsize>(line.size()));
    log_file->flush();
    // A record that could not be written (a full disk) must not silence the records after it.
    log_file->clear();
}

}  // namespace

std::string format_record(const std::string& level, const std::string& message,
                          const std::tm& local_time, int milliseconds) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local_time);
    char millis[8];
    std::snprintf(millis, sizeof millis, ",%03d", milliseconds);
    return level + ": " + message + ". " + stamp + millis;
}

void open(const std::filesystem::path& file) {
    std::lock_guard lock(log_mutex);
    log_file.reset();
    // Opened through the path itself: on Windows a narrow file name is read in the ANSI code page,
    // which cannot name a folder such as "日本". Text mode, so that the Windows build writes CR LF.
    auto opened = std::make_unique<std::ofstream>(file, std::ios::out | std::ios::app);
    if (!*opened) throw Error("cannot open the log file " + utf8_from_path(file));
    log_file = std::move(opened);
}

bool is_open() {
    std::lock_guard lock(log_mutex);
    return log_file != nullptr;
}

void info(const std::string& message) { write("INFO", message, nullptr); }
void warning(const std::string& message) { write("WARNING", message, nullptr); }

void error(const std::string& message, const std::exception_ptr& error) {
    const std::string trace = error ? error_trace(error) : std::string();
    write("ERROR", message, &trace);
}

void error(const std::string& message, const std::string& trace) { write("ERROR", message, &trace); }

void flush() {
    std::lock_guard lock(log_mutex);
    if (log_file != nullptr) log_file->flush();
}

void close() {
    std::lock_guard lock(log_mutex);
    log_file.reset();
}

}  // namespace velmora::log
