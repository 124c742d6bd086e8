#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace velmora::log {

// One log per program. Records of level INFO and above are appended to the file, one line each:
// "LEVEL: message. YYYY-MM-DD HH:MM:SS,mmm", an error record followed by its trace lines. Every
// record is flushed at once, because the update installer ends Velmora by force. Until the log
// is opened, records go nowhere.
void open(const std::filesystem::path& file);
bool is_open();

void info(const std::string& message);
void warning(const std::string& message);
// An error record followed by the trace of the error.
void error(const std::string& message, const std::exception_ptr& error);
// An error record followed by the given trace lines.
void error(const std::string& message, const std::string& trace);

void flush();
// Closes the file; used by tests that open several logs in one process.
void close();

// The record layout, exposed for tests: level, message and the local time parts.
std::string format_record(const std::string& level, const std::string& message,
                          const std::tm& local_time, int milliseconds);

}  // namespace velmora::log
