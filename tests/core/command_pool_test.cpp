#include "core/command_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/exit_request.h"
#include "common/log.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Recorder {
    std::mutex mutex;
    std::vector<std::pair<std::string, Clock::time_point>> starts;
    std::vector<Clock::time_point> ends;
    void start(const std::string& name) {
        std::lock_guard lock(mutex);
        starts.emplace_back(name, Clock::now());
    }
    std::vector<std::string> names() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (auto& [n, t] : starts) out.push_back(n);
        return out;
    }
};

// Queues a marker and waits until the worker reaches it.
void drain(CommandPool& pool) {
    std::promise<void> done;
    pool.queue_command([&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
}

TEST(CommandPool, RunsCommandsInOrderWithAGapBetweenThem) {
    CommandPool pool;
    Recorder rec;
    Clock::time_point first_end;
    pool.queue_command([&] {
        rec.start("a");
        first_end = Clock::now();
    });
    pool.queue_command([&] { rec.start("b"); });
    drain(pool);
    ASSERT_EQ(rec.names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_GE(rec.starts[1].second - first_end, 5ms);
}

TEST(CommandPool, CommandQueuedByARunningCommandGoesToTheTail) {
    CommandPool pool;
    Recorder rec;
    std::promise<void> release;
    std::promise<void> inner_ran;
    auto released = release.get_future().share();
    pool.queue_command([&, released] {
        rec.start("outer");
        released.wait();
        pool.queue_command([&] {
            rec.start("inner");
            inner_ran.set_value();
        });
    });
    pool.queue_command([&] { rec.start("waiting"); });
    // queue_command returns at once while the worker is busy.
    const auto before = Clock::now();
    pool.queue_command([&] { rec.start("late"); });
    EXPECT_LT(Clock::now() - before, 1s);
    release.set_value();
    ASSERT_EQ(inner_ran.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(rec.names(), (std::vector<std::string>{"outer", "waiting", "late", "inner"}));
}

TEST(CommandPool, FailingCommandIsLoggedAndTheWorkerGoesOn) {
    testing::TempDir dir;
    log::open(dir / "test.log");
    CommandPool pool;
    Recorder rec;
    pool.queue_command([] { throw std::runtime_error("boom"); });
    pool.queue_command([] { throw 42; });
    pool.queue_command([&] { rec.start("after"); });
    drain(pool);
    log::close();
    EXPECT_EQ(rec.names(), (std::vector<std::string>{"after"}));
    const std::string logged = testing::read_file(dir / "test.log");
    EXPECT_NE(logged.find("ERROR: Command failed. "), std::string::npos);
    EXPECT_NE(logged.find("std::runtime_error: boom"), std::string::npos);
}

TEST(CommandPool, ExitRequestEndsOnlyThatPoolsWorker) {
    CommandPool stopped;
    CommandPool other;
    Recorder rec;
    stopped.queue_command([] { request_exit(1); });
    stopped.queue_command([&] { rec.start("never"); });
    drain(other);
    std::this_thread::sleep_for(50ms);
    stopped.queue_command([&] { rec.start("never either"); });
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(rec.names().empty());
}

}  // namespace
}  // namespace velmora
