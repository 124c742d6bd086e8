#include "platform/sim/sim_desktop.h"

#include <unistd.h>

#include <algorithm>

namespace platform::sim {

SimDesktop::SimDesktop()
    : platform_{*this, *this, *this, *this, *this, *this, *this, *this, *this, *this, *this, automation_,
                processes_},
      pid_(static_cast<std::uint32_t>(::getpid())) {}

SimDesktop::~SimDesktop() {
    for (int fd : lock_files_) ::close(fd);
}


void SimDesktop::record(std::string kind, std::string detail) {
    Event event{std::move(kind), std::move(detail)};
    std::function<void(const Event&)> observer;
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        if (events_.size() > event_history_limit) events_.pop_front();
        observer = observer_;
    }
    changed_.notify_all();
    if (observer) observer(event);
}

std::vector<Event> SimDesktop::events() const {
    std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
}

std::vector<Event> SimDesktop::events_of(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    std::vector<Event> found;
    for (const auto& e : events_)
        if (e.kind == kind) found.push_back(e);
    return found;
}

void SimDesktop::clear_events() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

bool SimDesktop::wait_for_event(const std::string& kind, const std::optional<std::string>& detail,
                                std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return std::any_of(events_.begin(), events_.end(), [&](const Event& e) {
            return e.kind == kind && (!detail || e.detail == *detail);
        });
    });
}

void SimDesktop::set_event_observer(std::function<void(const Event&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

}  // namespace platform::sim
