#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace velmora {

// Runs queued commands one after another, in the order queued, on a background worker of its own.
// A command that fails is logged with its trace and the worker goes on with the next one; an exit
// request from a command ends the worker.
class CommandPool {
public:
    using Action = std::function<void()>;

    CommandPool();
    CommandPool(const CommandPool&) = delete;
    CommandPool& operator=(const CommandPool&) = delete;
    // The worker lives on with the process; it holds the queue itself.
    ~CommandPool();

    // Appends the action and returns at once.
    void queue_command(Action action);

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Action> commands;
        bool closed = false;
    };
    static void main_loop(const std::shared_ptr<Queue>& queue);

    std::shared_ptr<Queue> queue_;
};

}  // namespace velmora
