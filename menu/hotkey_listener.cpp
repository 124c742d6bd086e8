#include "menu/hotkey_listener.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "common/exit_request.h"
#include "common/log.h"
#include "common/threads.h"
#include "menu/altgr_filter.h"
#include "menu/hotkey_matcher.h"

namespace velmora {
namespace {

// How long a left-Ctrl press waits for a right Alt with its time stamp before it counts as Ctrl.
constexpr std::chrono::milliseconds altgr_wait{50};

std::vector<HotkeyMatcher::Entry> parse_entries(const HotkeyEntries& entries,
                                                const KeyNormalizer& normalize) {
    std::vector<HotkeyMatcher::Entry> parsed;
    parsed.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        parsed.push_back({parse_key_string(entries[i].first, normalize), i});
    return parsed;
}

}  // namespace

// Shared by the listener object, its hook and its thread, so that a stopped listener's thread can
// finish a running callback after the object is gone.
struct HotkeyListener::State {
    State(HotkeyEntries entries_in, KeyNormalizer normalize_in, std::function<void()> on_error)
        : matcher(parse_entries(entries_in, normalize_in)),
          entries(std::move(entries_in)),
          normalize(std::move(normalize_in)),
          on_callback_error(std::move(on_error)) {}

    bool is_stopped() {
        std::lock_guard lock(mutex);
        return stopped;
    }

    // The thread's body; and one event, false once the listener is stopped.
    void serve();
    bool serve(const platform::KeyEvent& event);
    void report_callback_error();

    std::mutex mutex;
    std::condition_variable changed;
    std::mutex keyboard_mutex;  // held while the thread asks the keyboard's layout
    std::deque<platform::KeyEvent> queue;
    bool stopped = false;
    bool thread_running = false;

    // Used on the listener's thread only.
    AltGrFilter altgr;
    HotkeyMatcher matcher;
    HotkeyEntries entries;
    KeyNormalizer normalize;
    std::function<void()> on_callback_error;
};

void HotkeyListener::State::serve() {
    // However the thread ends, the listener counts as stopped and its hook queues nothing more.
    struct EndMark {
        State& state;
        ~EndMark() {
            std::lock_guard lock(state.mutex);
            state.stopped = true;
            state.thread_running = false;
            state.queue.clear();
        }
    } end_mark{*this};

    while (true) {
        std::vector<platform::KeyEvent> events;
        {
            std::unique_lock lock(mutex);
            const auto ready = [&] { return stopped || !queue.empty(); };
            // A held-back left Ctrl waits a little for the right Alt that would make it AltGr's;
            // Windows sends the two back to back.
            if (altgr.holding())
                changed.wait_for(lock, altgr_wait, ready);
            else
                changed.wait(lock, ready);
            if (stopped) return;
            if (queue.empty()) {
                events = altgr.release_held();
            } else {
                events = altgr.feed(queue.front());
                queue.pop_front();
            }
        }
        for (const auto& event : events)
            if (!serve(event)) return;
    }
}

bool HotkeyListener::State::serve(const platform::KeyEvent& event) {
    // Normalizing asks the layout, which is too slow for the hook itself. It is done under its
    // own lock, so that once stop() returns this thread no longer touches the keyboard.
    NormalizedKey key;
    {
        std::lock_guard keyboard_lock(keyboard_mutex);
        if (is_stopped()) return false;
        key = normalize(event.vk);
    }
    for (const std::size_t index : matcher.on_key(key, event.down)) {
        if (is_stopped()) return false;
        try {
            entries[index].second();
        } catch (const ExitRequest&) {
            throw;  // ends this thread silently
        } catch (...) {
            log::error("Unhandled exception in listener callback", std::current_exception());
            report_callback_error();
            break;  // the rest of this key press is skipped; later events are served
        }
    }
    return true;
}

void HotkeyListener::State::report_callback_error() {
    if (!on_callback_error) return;
    try {
        on_callback_error();
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        // A failing error report must not cost the user the hot keys.
        log::error("Unhandled exception in listener error report", std::current_exception());
    }
}

HotkeyListener::HotkeyListener(HotkeyEntries entries, platform::Keyboard& keyboard, KeyNormalizer normalize,
                               std::function<void()> on_callback_error)
    : state_(std::make_shared<State>(std::move(entries), std::move(normalize), std::move(on_callback_error))),
      keyboard_(keyboard) {}

HotkeyListener::~HotkeyListener() { stop(); }

void HotkeyListener::start() {
    if (started_ || state_->is_stopped()) throw Error("a hot-key listener is started only once");
    started_ = true;
    // The hook runs inside the system's keyboard handling: it only queues the event.
    hook_ = keyboard_.install_hook([state = state_](const platform::KeyEvent& event) {
        {
            std::lock_guard lock(state->mutex);
            if (state->stopped) return;
            state->queue.push_back(event);
        }
        state->changed.notify_one();
    });
    {
        std::lock_guard lock(state_->mutex);
        state_->thread_running = true;
    }
    start_background_thread("hot-key listener", [state = state_] { state->serve(); });
}

void HotkeyListener::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopped = true;
        state_->queue.clear();
    }
    state_->changed.notify_all();
    // Waits out a normalization in progress (short); never a callback.
    { std::lock_guard keyboard_lock(state_->keyboard_mutex); }
    hook_.reset();
}

bool HotkeyListener::has_ended() const {
    std::lock_guard lock(state_->mutex);
    return state_->stopped && !state_->thread_running;
}

}  // namespace velmora
