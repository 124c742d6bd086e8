#include "common/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "common/error.h"

namespace velmora::log {
namespace {

std::mutex log_mutex;
std::FILE* log_file = nullptr;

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
    std::fwrite(line.data(), 1, line.size(), log_file);
    std::fflush(log_file);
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
    if (log_file != nullptr) std::fclose(log_file);
    // Text mode, so that the Windows build writes CR LF.
    log_file = std::fopen(file.string().c_str(), "a");
    if (log_file == nullptr) throw Error("cannot open the log file " + file.string());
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
    if (log_file != nullptr) std::fflush(log_file);
}

void close() {
    std::lock_guard lock(log_mutex);
    if (log_file != nullptr) std::fclose(log_file);
    log_file = nullptr;
}

}  // namespace velmora::log
