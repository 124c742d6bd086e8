#pragma once

#include <string>

namespace platform::win32 {

// "error 5 (Access is denied.)": a Windows error code with the system's text for it.
std::string error_text(unsigned long code);
// The same for GetLastError(), read at once.
std::string last_error_text();

}  // namespace platform::win32
