#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "appmodules/app_modules.h"
#include "appmodules/png_file.h"
#include "tests/appmodules/app_modules_fixture.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

using Actions = std::vector<std::string>;

// Pixels that differ from their neighbours and from the black screen around them.
platform::Image pattern(int width, int height) {
    platform::Image image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.rgb.push_back(static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 250));
            image.rgb.push_back(static_cast<std::uint8_t>(1 + (x * 3 + y * 29) % 250));
            image.rgb.push_back(static_cast<std::uint8_t>(1 + (x * 11 + y * 5) % 250));
        }
    return image;
}

class CaptureSearch : public testing::AppModulesTest {
protected:
    // The error sound, the message alone, no pointer action, a log record, and a normal return.
    void expect_failure(const std::function<void()>& hot_key, const std::string& spoken,
                        const std::string& record) {
        sim.clear_events();
        EXPECT_NO_THROW(hot_key());
        EXPECT_EQ(actions(), Actions{"say " + spoken});
        EXPECT_TRUE(sim.wait_for_event("sound-start", "error.wav", 5s));
        EXPECT_NE(log_text().find(record), std::string::npos) << log_text();
    }
};

TEST_F(CaptureSearch, SpeakJoinsTextsPointsAndBoxes) {
    struct Case {
        std::vector<SpeechValue> values;
        std::string text;
    };
    const Case cases[] = {
        {{std::string("Virtual menu on")}, "Virtual menu on"},
        {{std::string("a"), std::string("b")}, "a b"},
        {{platform::Point{451, 358}, platform::Point{641, 381}}, "(451, 358) (641, 381)"},
        {{platform::Point{-5, 10}}, "(-5, 10)"},
        {{std::optional<platform::Point>{}, std::optional<platform::Point>{platform::Point{1, 2}}},
         "() (1, 2)"},
        {{Box{291, 244, 201, 24}}, "Box(left=291, top=244, width=201, height=24)"},
        {{std::string("found"), Box{-11, -7, 4, 3}}, "found Box(left=-11, top=-7, width=4, height=3)"},
    };
    for (const auto& c : cases) EXPECT_EQ(speech_text(c.values), c.text);

    // speak returns once the text has been spoken.
    app->speak("at", platform::Point{1, 2}, std::nullopt);
    EXPECT_EQ(actions(), Actions{"say at (1, 2) ()"});
}

TEST_F(CaptureSearch, ComponentMakesTheProcessDpiAware) {
    platform::sim::SimDesktop fresh;
    fresh.set_variable("RESOURCE_PATH", std::string(VELMORA_BINARY_DIR));
    ASSERT_FALSE(fresh.dpi_aware());
    HotkeyTable table;
    AppModules component(fresh.platform(), world.sounds, settings, table, gui_speech, dir.path());
    EXPECT_TRUE(fresh.dpi_aware());
}

TEST_F(CaptureSearch, CaptureThenSearchFindsTheCapturedBox) {
    sim.draw({291, 244}, pattern(201, 24));
    app->image_found();
    EXPECT_EQ(actions(), Actions{"say (260, 164) (450, 187)"});

    // 300 dots per inch in both directions, unit metre.
    const std::string png = testing::read_file(app->image_file());
    const auto phys = png.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    EXPECT_EQ(png.substr(phys + 4, 9), std::string("\x00\x00\x2E\x23\x00\x00\x2E\x23\x01", 9));
    const platform::Image written = read_png(app->image_file(), 1920, 1080);
    EXPECT_EQ(written.width, 201);
    EXPECT_EQ(written.height, 24);
    EXPECT_EQ(written.rgb, pattern(201, 24).rgb);

    sim.clear_events();
    app->get_color();
    EXPECT_EQ(actions(), (Actions{"click left 391 256", "say Box(left=291, top=244, width=201, height=24)"}));
}

TEST_F(CaptureSearch, SearchOnAnotherListenerThreadNeverReadsAHalfWrittenCapture) {
    // A listener replaced on a title change may still be capturing while the new one searches.
    sim.set_screen({0, 0, 800, 600}, {0, 0, 800, 600});
    sim.draw({291, 244}, pattern(201, 24));
    app->image_found();
    std::atomic<bool> done{false};
    std::thread capturing([&] {
        while (!done) app->image_found();
    });
    for (int search = 0; search < 100; ++search) app->get_color();
    done = true;
    capturing.join();
    const std::string log = log_text();
    EXPECT_EQ(log.find("ERROR: Image search failed"), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        2);  // img.png and the log, no temporary file left behind
}

TEST_F(CaptureSearch, ProbePointOutsideTheWindowIsSpokenEmptyAndTheCaptureStillMade) {
    place_window({100, 50, 400, 200});  // 300 by 150: (350, 137) is outside
    app->image_found();
    EXPECT_EQ(actions(), Actions{"say (260, 164) ()"});
    EXPECT_TRUE(std::filesystem::exists(app->image_file()));
}

TEST_F(CaptureSearch, BoxCentreFloorsOnScreensWithNegativeCoordinates) {
    struct Case {
        Box box;
        platform::Point centre;
    };
    const Case cases[] = {
        {{10, 20, 5, 7}, {12, 23}}, {{-11, -7, 4, 3}, {-9, -6}}, {{-11, -8, 5, 3}, {-9, -7}},
        {{-1, -1, 1, 1}, {-1, -1}}, {{0, 0, 1, 1}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gui::calculate_box_center(c.box.left, c.box.top, c.box.width, c.box.height), c.centre)
            << speech_text({c.box});

    // The whole search on a primary screen that begins left of and above the origin.
    sim.set_screen({-100, -50, 1820, 1030}, {-100, -50, 1820, 1030});
    sim.draw({-11, -7}, pattern(4, 3));
    write_png(app->image_file(), pattern(4, 3), 11811);
    sim.clear_events();
    app->get_color();
    EXPECT_EQ(actions(), (Actions{"click left -9 -6", "say Box(left=-11, top=-7, width=4, height=3)"}));
}

TEST_F(CaptureSearch, SearchFailuresAreReportedAndReturnNormally) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        std::string spoken;
    };
    const Case cases[] = {
        {"no capture yet", [](const std::filesystem::path&) {}, "No captured image"},
        {"not a PNG", [](const std::filesystem::path& f) { testing::write_file(f, "GIF89a"); },
         "The captured image cannot be read"},
        {"truncated",
         [](const std::filesystem::path& f) {
             write_png(f, pattern(20, 20), 11811);
             testing::write_file(f, testing::read_file(f).substr(0, 60));
         },
         "The captured image cannot be read"},
        {"larger than the screen",
         [](const std::filesystem::path& f) { write_png(f, pattern(1921, 1), 11811); },
         "The captured image cannot be read"},
        {"not on the screen", [](const std::filesystem::path& f) { write_png(f, pattern(5, 5), 11811); },
         "Image not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(app->image_file());
        c.prepare(app->image_file());
        expect_failure([&] { app->get_color(); }, c.spoken, "ERROR: Image search failed");
        settle_sounds();
    }
}

TEST_F(CaptureSearch, CaptureFailuresAreReportedAndReturnNormally) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string spoken;
    };
    const Case cases[] = {
        {"folder cannot be written", [&] { app->image_folder = dir / "no-such-folder"; },
         "Cannot save the image"},
        {"no window in front", [&] { sim.set_foreground(0); }, "No window in front"},
        {"box off the screen",
         [&] {
             sim.set_screen({0, 0, 400, 250}, {0, 0, 400, 250});
         },
         "Cannot capture the screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        app->image_folder = dir.path();
        c.prepare();
        expect_failure([&] { app->image_found(); }, c.spoken, "ERROR: Image capture failed");
        settle_sounds();
    }
}

}  // namespace
}  // namespace velmora
