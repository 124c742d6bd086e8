#include "menu/gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "common/error.h"
#include "common/log.h"
#include "platform/sim/sim_desktop.h"
#include "tests/support/temp_dir.h"
#include "tests/support/sim_world.h"

namespace velmora {
namespace {

using platform::Point;
using platform::Rect;

// The feedback speaks through a speech output of its own, like the window control component's.
SpeechOutput& gui_speech() {
    static SpeechOutput* speech = new SpeechOutput(testing::SimWorld::get().sim, testing::SimWorld::get().sim);
    return *speech;
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (platform::WindowHandle h : {1, 2, 3, 4}) sim.remove_window(h);
        // The window of the examples: 800 by 600 pixels at (100, 50).
        sim.put_window(1, {"Kontakt (x64 bridged)", {100, 50, 900, 650}, true, 10});
        sim.set_foreground(1);
        sim.set_position({0, 0});
        if (sim.is_left_down()) sim.release("left");
        log::open(dir / "Velmora.log");
        sim.clear_events();
    }
    void TearDown() override { log::close(); }

    std::vector<std::string> pointer_events() {
        std::vector<std::string> out;
        for (const auto& e : sim.events())
            if (e.kind.rfind("pointer", 0) == 0 || e.kind == "click" || e.kind == "double-click")
                out.push_back(e.kind + " " + e.detail);
        return out;
    }
    // The error feedback: sound, speech and one log record.
    void expect_feedback(int times) {
        EXPECT_EQ(sim.events_of("speech").size(), static_cast<std::size_t>(times));
        for (const auto& e : sim.events_of("speech")) EXPECT_EQ(e.detail, "sapi: Window size is not valid");
        const std::string log = testing::read_file(dir / "Velmora.log");
        std::size_t count = 0;
        for (auto at = log.find("ERROR: Window size invalid: "); at != std::string::npos;
             at = log.find("ERROR: Window size invalid: ", at + 1))
            ++count;
        EXPECT_EQ(count, static_cast<std::size_t>(times));
    }

    testing::TempDir dir;
    platform::sim::SimDesktop& sim = testing::SimWorld::get().sim;
    Gui gui{sim.platform(), testing::SimWorld::get().sounds, gui_speech()};
};

TEST_F(GuiTest, AbsolutePositionBoundTestHasNoLowerBound) {
    struct Case {
        Point relative;
        std::optional<Point> screen;
    };
    const Case cases[] = {
        {{0, 0}, Point{100, 50}},   {{799, 599}, Point{899, 649}}, {{800, 10}, std::nullopt},
        {{10, 600}, std::nullopt},  {{-5, 10}, Point{95, 60}},     {{-1000, -1000}, Point{-900, -950}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gui.calculate_absolute_pos({}, c.relative.x, c.relative.y), c.screen)
            << c.relative.x << "," << c.relative.y;
}

TEST_F(GuiTest, RelativePositionIncludesBothEnds) {
    struct Case {
        Point screen;
        std::optional<Point> relative;
    };
    const Case cases[] = {{{100, 50}, Point{0, 0}},
                          {{900, 650}, Point{800, 600}},
                          {{99, 50}, std::nullopt},
                          {{901, 50}, std::nullopt},
                          {{500, 651}, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(gui.calculate_relative_pos({}, c.screen.x, c.screen.y), c.relative);
}

TEST_F(GuiTest, WindowsAtTheEdgeOfTheCoordinateRangeNeverOverflow) {
    constexpr int max = std::numeric_limits<int>::max(), min = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        Rect window;
        Point relative;
        std::optional<Point> screen;
    };
    const Case absolute[] = {
        {"inside, near the top end", {max - 100, max - 100, max, max}, {50, 60}, Point{max - 50, max - 40}},
        {"sum beyond the top end", {max - 100, 0, max, 100}, {200, 0}, std::nullopt},
        {"sum far beyond the top end", {max - 100, 0, max, 100}, {max, 0}, std::nullopt},
        {"inside, near the bottom end",
         {min, min, min + 100, min + 100},
         {10, 20},
         Point{min + 10, min + 20}},
        {"sum below the bottom end", {min, min, min + 100, min + 100}, {-1, 0}, std::nullopt},
        {"sum far below the bottom end", {min + 5, 0, min + 100, 100}, {min, 0}, std::nullopt},
    };
    for (const auto& c : absolute) {
        sim.put_window(1, {"Kontakt (x64 bridged)", c.window, true, 10});
        EXPECT_EQ(gui.calculate_absolute_pos({}, c.relative.x, c.relative.y), c.screen) << c.name;
    }
    // Back to window-relative: a window wider than the int range holds points it cannot name.
    sim.put_window(1, {"Kontakt (x64 bridged)", {min, 0, max, 100}, true, 10});
    EXPECT_EQ(gui.calculate_relative_pos({}, min + 5, 50), (Point{5, 50}));
    EXPECT_EQ(gui.calculate_relative_pos({}, max, 50), std::nullopt);

    // A click there moves the pointer from far away on the other side.
    sim.put_window(1, {"Kontakt (x64 bridged)", {max - 100, max - 100, max, max}, true, 10});
    sim.set_position({min, min});
    sim.clear_events();
    gui.mouse_click(10, 20);
    EXPECT_EQ(pointer_events(),
              (std::vector<std::string>{
                  "pointer-move " + std::to_string(min) + " " + std::to_string(min),
                  "pointer-move " + std::to_string(max - 90) + " " + std::to_string(max - 80),
                  "click left " + std::to_string(max - 90) + " " + std::to_string(max - 80)}));
}

TEST_F(GuiTest, BoxCentreFloorsTowardsMinusInfinity) {
    struct Case {
        int left, top, width, height;
        Point centre;
    };
    const Case cases[] = {
        {10, 20, 5, 7, {12, 23}},     {291, 244, 201, 24, {391, 256}}, {-11, -7, 4, 3, {-9, -6}},
        {-11, -8, 5, 3, {-9, -7}},    {-1, -1, 0, 0, {-1, -1}},        {-3, 0, 2, 1, {-2, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gui::calculate_box_center(c.left, c.top, c.width, c.height), c.centre)
            << c.left << "," << c.top << "," << c.width << "," << c.height;
}

TEST_F(GuiTest, ClickMovesOverTenMillisecondsThenClicks) {
    gui.mouse_click(10, 20);
    EXPECT_EQ(pointer_events(),
              (std::vector<std::string>{"pointer-move 0 0", "pointer-move 110 70", "click left 110 70"}));
    sim.clear_events();
    gui.mouse_click(500, 500, "left", true, false);
    EXPECT_EQ(pointer_events(), (std::vector<std::string>{"pointer-move 110 70", "pointer-move 500 500",
                                                          "double-click left 500 500"}));
}

TEST_F(GuiTest, MoveStepsFollowTheDuration) {
    struct Case {
        double duration;
        std::size_t settings;  // pointer settings, the start included
    };
    for (const Case c : {Case{0.0, 1}, Case{0.01, 2}, Case{0.05, 7}, Case{0.1, 13}}) {
        sim.set_position({0, 0});
        sim.clear_events();
        gui.move_over({120, 240}, c.duration);
        const auto moves = sim.events_of("pointer-move");
        ASSERT_EQ(moves.size(), c.settings) << c.duration;
        EXPECT_EQ(moves.back().detail, "120 240");
        if (c.settings > 1) {
            EXPECT_EQ(moves.front().detail, "0 0");
        }
    }
    // To where the pointer already is: only the wait.
    sim.clear_events();
    gui.move_over({120, 240}, 0.05);
    EXPECT_TRUE(sim.events_of("pointer-move").empty());
}

TEST_F(GuiTest, PointerMovesWaitAfterEverySettingByTheRuleOfTheMove) {
    // The rule: over d seconds, n = max(1, floor(120 d)) equal steps; for i = 0..n the pointer is
    // set i/n of the way and a wait of d / n follows each setting.
    const auto rule = [](Point from, Point to, double d) {
        std::vector<std::string> expected;
        const int n = std::max(1, static_cast<int>(std::floor(120 * d + 1e-9)));
        for (int i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            expected.push_back("pointer-move " + std::to_string(std::lround(from.x + (to.x - from.x) * t)) +
                               " " + std::to_string(std::lround(from.y + (to.y - from.y) * t)));
            expected.push_back("wait " + std::to_string(d / n));
        }
        return expected;
    };
    const auto moves_and_waits = [&] {
        std::vector<std::string> out;
        for (const auto& e : sim.events()) {
            if (e.kind == "wait")
                out.push_back("wait " + std::to_string(std::stod(e.detail)));
            else if (e.kind.rfind("pointer", 0) == 0 || e.kind == "click")
                out.push_back(e.kind + " " + e.detail);
        }
        return out;
    };
    sim.put_window(1, {"Kontakt (x64 bridged)", {100, 50, 1300, 850}, true, 10});
    sim.set_recording_waits(true);

    // A click: a move over 0.01 s, then the click where the pointer now is.
    sim.set_position({3, 7});
    sim.clear_events();
    gui.mouse_click(10, 20);
    auto expected = rule({3, 7}, {110, 70}, 0.01);
    expected.push_back("click left 110 70");
    EXPECT_EQ(moves_and_waits(), expected);

    // Drags: the pointer jumps to the start, the button goes down, the move to the end follows
    // the rule, the button comes up.
    for (const double duration : {0.01, 0.1}) {
        SCOPED_TRACE(duration);
        sim.clear_events();
        gui.mouse_drag(814, 111, 790, 100, true, duration);
        expected = {"pointer-move 914 161", "pointer-press left 914 161"};
        for (const auto& step : rule({914, 161}, {890, 150}, duration)) expected.push_back(step);
        expected.push_back("pointer-release left 890 150");
        EXPECT_EQ(moves_and_waits(), expected);
    }

    // To where the pointer already is: the wait alone.
    sim.clear_events();
    gui.move_over({890, 150}, 0.05);
    EXPECT_EQ(moves_and_waits(), std::vector<std::string>{"wait " + std::to_string(0.05)});
    sim.set_recording_waits(false);
}

TEST_F(GuiTest, PointOutsideTheWindowGivesFeedbackAndNoPointerAction) {
    gui.mouse_click(800, 10);
    gui.mouse_drag(10, 10, 800, 10, true, 0.01);
    gui.mouse_move(10, 600);
    EXPECT_TRUE(pointer_events().empty());
    EXPECT_TRUE(sim.wait_for_event("sound-start", "error.wav", std::chrono::seconds(5)));
    expect_feedback(3);
}

TEST_F(GuiTest, VanishedForegroundWindowGivesTheSameFeedback) {
    sim.set_foreground(0);
    gui.mouse_click(10, 10);
    sim.set_foreground(99);  // a handle without a window
    gui.mouse_drag(10, 10, 20, 20);
    EXPECT_TRUE(pointer_events().empty());
    expect_feedback(2);
}

TEST_F(GuiTest, DragPressesAtStartMovesAndReleasesAtEnd) {
    sim.put_window(1, {"Kontakt (x64 bridged)", {100, 50, 1300, 850}, true, 10});
    sim.press("left");  // a button left held is released first
    sim.clear_events();
    gui.mouse_drag(814, 111, 810, 111, true, 0);
    EXPECT_EQ(pointer_events(), (std::vector<std::string>{"pointer-release left 0 0", "pointer-move 914 161",
                                                          "pointer-press left 914 161", "pointer-move 910 161",
                                                          "pointer-release left 910 161"}));
    EXPECT_FALSE(sim.is_left_down());
}

TEST_F(GuiTest, WindowQueries) {
    sim.put_window(2, {"Content Missing", {0, 0, 10, 10}, true, 20});
    sim.put_window(3, {"Hidden Content", {0, 0, 10, 10}, false, 30});
    sim.set_process_name(20, "Kontakt.exe");
    EXPECT_TRUE(gui._all_handles.empty());
    EXPECT_EQ(gui.titleMatchMode, 1);
    EXPECT_EQ(gui.get_window_title(1), "Kontakt (x64 bridged)");
    EXPECT_EQ(gui.get_window_title(2), "Content Missing");
    EXPECT_EQ(gui.find_window("content"), std::optional<platform::WindowHandle>(2));
    EXPECT_EQ(gui.find_window("hidden"), std::nullopt);  // invisible windows never match
    EXPECT_EQ(gui.find_window(""), std::optional<platform::WindowHandle>(1));
    EXPECT_EQ(gui._all_handles, (std::vector<platform::WindowHandle>{1, 2}));
    gui.titleMatchMode = 0;
    EXPECT_EQ(gui.find_window("content"), std::nullopt);
    EXPECT_EQ(gui.find_window("Content"), std::optional<platform::WindowHandle>(2));
    EXPECT_EQ(gui.get_process_by_window(2), "Kontakt.exe");
    EXPECT_THROW(gui.get_process_by_window(42), platform::WindowError);
}

TEST_F(GuiTest, PixelColourIsReadFromACaptureOfTheScreen) {
    sim.set_screen({0, 0, 1920, 1080}, {0, 0, 1920, 1080});
    sim.fill({110, 70, 111, 71}, 10, 20, 30);
    EXPECT_EQ(gui.get_piccel_color(10, 20), (Color{10, 20, 30}));
    EXPECT_EQ(gui.get_piccel_color(110, 70, false), (Color{10, 20, 30}));
    EXPECT_EQ(gui.get_piccel_color(800, 0), std::nullopt);
    EXPECT_THROW(gui.get_piccel_color(5000, 5000, false), Error);
}

}  // namespace
}  // namespace velmora
