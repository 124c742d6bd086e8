#pragma once

#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/win32/win.h"

namespace platform::win32 {

// Owns one reference to a COM interface.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ~ComPtr() { reset(); }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For the functions that hand out a new reference.
    void** put() {
        reset();
        return reinterpret_cast<void**>(&pointer_);
    }
    void reset() {
        if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

// An owned BSTR.
class Bstr {
public:
    explicit Bstr(std::wstring_view text);
    ~Bstr() { ::SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return text_; }

private:
    BSTR text_;
};

// Joins the calling thread to the process's multithreaded apartment (MTA) while it lives.
// joined() is false when the thread lives in a single-threaded apartment already.
class MtaScope {
public:
    MtaScope() : result_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~MtaScope() {
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    MtaScope(const MtaScope&) = delete;
    MtaScope& operator=(const MtaScope&) = delete;
    bool joined() const { return SUCCEEDED(result_); }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

// Keeps the MTA in being while held, so that objects made there outlive the calls that made
// them and stay usable from whatever thread joins the MTA later. One thread per process waits
// in the MTA for as long as anybody holds it.
class MtaKeeper;
std::shared_ptr<MtaKeeper> hold_mta();

// Runs the function inside the MTA: on the calling thread, which joins it for the call only so
// that the caller's own COM use is not disturbed; or, when the caller lives in a single-threaded
// apartment (where the MTA's pointers must not be used), on a short helper thread.
template <class Function>
std::invoke_result_t<Function&> in_mta(Function&& function) {
    {
        MtaScope scope;
        if (scope.joined()) return function();
    }
    std::packaged_task<std::invoke_result_t<Function&>()> task([&function] {
        MtaScope scope;
        return function();
    });
    auto result = task.get_future();
    std::thread(std::move(task)).join();
    return result.get();
}

}  // namespace platform::win32
