#include "platform/win32/com.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>

#include "platform/win32/error.h"

namespace platform::win32 {

Bstr::Bstr(std::wstring_view text) : text_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (text_ == nullptr) throw std::bad_alloc();
}

class MtaKeeper {
public:
    MtaKeeper() : thread_([this] { run(); }) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
        if (FAILED(result_)) {
            lock.unlock();
            thread_.join();
            throw std::runtime_error("cannot enter the multithreaded apartment: " +
                                     error_text(static_cast<unsigned long>(result_)));
        }
    }

    ~MtaKeeper() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    MtaKeeper(const MtaKeeper&) = delete;
    MtaKeeper& operator=(const MtaKeeper&) = delete;

private:
    void run() {
        MtaScope scope;
        std::unique_lock lock(mutex_);
        started_ = true;
        result_ = scope.result();
        changed_.notify_all();
        if (!scope.joined()) return;
        changed_.wait(lock, [this] { return stopping_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool stopping_ = false;
    HRESULT result_ = S_OK;
    std::thread thread_;
};

std::shared_ptr<MtaKeeper> hold_mta() {
    static std::mutex mutex;
    static std::weak_ptr<MtaKeeper> current;
    std::lock_guard lock(mutex);
    if (auto keeper = current.lock()) return keeper;
    auto keeper = std::make_shared<MtaKeeper>();
    current = keeper;
    return keeper;
}

}  // namespace platform::win32
