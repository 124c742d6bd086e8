#pragma once

#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>

namespace velmora {

// The program's own error type: remembers where it was raised, so that the log's trace lines
// can name the place.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message,
                   std::source_location where = std::source_location::current())
        : std::runtime_error(message), where_(where) {}

    const std::source_location& where() const noexcept { return where_; }

private:
    std::source_location where_;
};

// The text of the error (what()), or a fixed text for values that are not exceptions.
std::string error_text(const std::exception_ptr& error);

// The trace lines written after an error record: the raising place where known, then the
// error's type and text.
std::string error_trace(const std::exception_ptr& error);

}  // namespace velmora
