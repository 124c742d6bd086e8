#include "core/command_pool.h"

#include <chrono>
#include <thread>

#include "common/exit_request.h"
#include "common/log.h"
#include "common/threads.h"

namespace velmora {

CommandPool::CommandPool() : queue_(std::make_shared<Queue>()) {
    start_background_thread("command pool", [queue = queue_] { main_loop(queue); });
}

CommandPool::~CommandPool() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->closed = true;
    }
    queue_->wake.notify_all();
}

void CommandPool::queue_command(Action action) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->commands.push_back(std::move(action));
    }
    queue_->wake.notify_one();
}

void CommandPool::main_loop(const std::shared_ptr<Queue>& queue) {
    while (true) {
        Action action;
        {
            std::unique_lock lock(queue->mutex);
            queue->wake.wait(lock, [&] { return queue->closed || !queue->commands.empty(); });
            if (queue->closed) return;
            // The record stays at the head while it runs.
            action = queue->commands.front();
        }
        try {
            action();
        } catch (const ExitRequest&) {
            throw;
        } catch (...) {
            log::error("Command failed", std::current_exception());
        }
        {
            std::lock_guard lock(queue->mutex);
            queue->commands.pop_front();
        }
        // Commands keep at least 5 ms between them, as the pointer actions expect.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace velmora
