#include "platform/win32/instance.h"

#include <stdexcept>

#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "platform/win32/win.h"

namespace platform::win32 {

bool Win32SingleInstance::acquire(const std::string& name) {
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, utf8_to_wide(name).c_str());
    const DWORD error = ::GetLastError();
    if (mutex == nullptr) throw std::runtime_error("cannot create the instance mutex: " + error_text(error));
    if (error == ERROR_ALREADY_EXISTS) {
        // Another process owns it; this handle would only keep the object alive after it.
        UniqueHandle other(mutex);
        return false;
    }
    std::lock_guard lock(mutex_);
    held_.push_back(mutex);
    return true;
}

}  // namespace platform::win32
