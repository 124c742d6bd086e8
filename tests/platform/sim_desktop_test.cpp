// The simulated desktop itself, as a person drives it by hand for hours: its control channel,
// its screen and its record of events.
#include "platform/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/sim/line_reader.h"

namespace platform::sim {
namespace {

TEST(LineReader, ReadsInChunksAndSplitsLinesWhereverTheChunksEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        int reads;  // the final read that finds the end included
    };
    const Case cases[] = {
        {"many lines in one read", {"events\npointer\nboxes\n"}, {"events", "pointer", "boxes"}, 2},
        {"a line split over reads", {"key", "down 16", "2\nkey 39\n"}, {"keydown 162", "key 39"}, 4},
        {"last line without a line end", {"pointer\nevents"}, {"pointer", "events"}, 2},
        {"empty lines", {"\n\nx\n"}, {"", "", "x"}, 2},
        {"nothing", {}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        std::size_t next = 0;
        LineReader reader([&](char* buffer, std::size_t size) -> long {
            ++reads;
            if (next == c.chunks.size()) return 0;
            const std::string& chunk = c.chunks[next++];
            EXPECT_LE(chunk.size(), size);
            chunk.copy(buffer, chunk.size());
            return static_cast<long>(chunk.size());
        });
        std::vector<std::string> lines;
        for (std::string line; reader.next(line);) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reads, c.reads);
    }
}

TEST(SimScreen, FillPaintsOnlyThePartOnTheScreenWhateverTheArea) {
    constexpr int max = std::numeric_limits<int>::max(), min = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        Rect area;
        Rect painted;  // empty: nothing
    };
    const Case cases[] = {
        {"inside", {10, 20, 30, 25}, {10, 20, 30, 25}},
        {"over the left and top edges", {-50, -60, 5, 6}, {-10, -10, 5, 6}},
        {"over the right and bottom edges", {90, 40, 500, 500}, {90, 40, 100, 50}},
        {"the whole coordinate range", {min, min, max, max}, {-10, -10, 100, 50}},
        {"beside the screen", {200, 0, 300, 10}, {}},
        {"upside down", {30, 30, 10, 10}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop sim;
        sim.set_screen({-10, -10, 100, 50}, {0, 0, 100, 50});
        sim.fill(c.area, 200, 100, 50);
        const Image screen = sim.capture({-10, -10, 100, 50});
        for (int y = -10; y < 50; ++y)
            for (int x = -10; x < 100; ++x) {
                const bool inside =
                    x >= c.painted.left && x < c.painted.right && y >= c.painted.top && y < c.painted.bottom;
                const std::size_t at =
                    (static_cast<std::size_t>(y + 10) * 110 + static_cast<std::size_t>(x + 10)) * 3;
                ASSERT_EQ(screen.rgb[at], inside ? 200 : 0) << x << "," << y;
            }
    }
}

TEST(SimScreen, FramebufferIsMadeWhenFirstUsed) {
    SimDesktop sim;
    EXPECT_FALSE(sim.framebuffer_made());
    EXPECT_EQ(sim.primary_screen(), (Rect{0, 0, 1920, 1080}));
    const Image black = sim.capture({0, 0, 2, 1});
    EXPECT_TRUE(sim.framebuffer_made());
    EXPECT_EQ(black.rgb, std::vector<std::uint8_t>(6, 0));
    sim.set_screen({0, 0, 800, 600}, {0, 0, 800, 600});
    EXPECT_FALSE(sim.framebuffer_made());
    sim.fill({0, 0, 1, 1}, 1, 2, 3);
    EXPECT_TRUE(sim.framebuffer_made());
}

TEST(SimEvents, HistoryKeepsTheLatestEventsWhileTheObserverSeesEveryOne) {
    SimDesktop sim;
    std::size_t observed = 0;
    sim.set_event_observer([&](const Event&) { ++observed; });
    const std::size_t total = SimDesktop::event_history_limit + 250;
    for (std::size_t n = 0; n < total; ++n) sim.record("test", std::to_string(n));
    const auto events = sim.events();
    ASSERT_EQ(events.size(), SimDesktop::event_history_limit);
    EXPECT_EQ(events.front().detail, std::to_string(total - SimDesktop::event_history_limit));
    EXPECT_EQ(events.back().detail, std::to_string(total - 1));
    EXPECT_EQ(observed, total);
}

}  // namespace
}  // namespace platform::sim
