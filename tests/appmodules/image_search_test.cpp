#include "appmodules/image_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

// A grey image from rows of digits, one level a digit.
GreyImage grey(const std::vector<std::string>& rows) {
    GreyImage image{rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
    for (const auto& row : rows)
        for (char c : row) image.pixels.push_back(static_cast<std::uint8_t>(c - '0'));
    return image;
}

TEST(ImageSearch, FindsTheFirstExactMatchInRowOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> haystack;
        std::vector<std::string> needle;
        std::optional<platform::Point> expected;
    };
    const Case cases[] = {
        {"whole image", {"12", "34"}, {"12", "34"}, platform::Point{0, 0}},
        {"single pixel", {"000", "050"}, {"5"}, platform::Point{1, 1}},
        {"bottom-right corner", {"0000", "0000", "0012", "0034"}, {"12", "34"}, platform::Point{2, 2}},
        // A row above wins over a place further left below it.
        {"row before column", {"00012", "00034", "12000", "34000"}, {"12", "34"}, platform::Point{3, 0}},
        {"leftmost in a row", {"1212", "3434"}, {"12", "34"}, platform::Point{0, 0}},
        // The first row matches at (0, 0) but the second does not; the search goes on.
        {"first row alone is not enough", {"12120", "35340"}, {"12", "34"}, platform::Point{2, 0}},
        {"overlapping candidates", {"11112", "11134"}, {"112", "134"}, platform::Point{2, 0}},
        {"not there", {"1234", "5678"}, {"21"}, std::nullopt},
        {"cut off at the right edge", {"0001", "0003"}, {"12", "34"}, std::nullopt},
        {"cut off at the bottom", {"0012"}, {"12", "34"}, std::nullopt},
        {"wider than the screen", {"12"}, {"123"}, std::nullopt},
        {"empty needle", {"12"}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_image(grey(c.haystack), grey(c.needle)), c.expected) << c.name;
        EXPECT_EQ(find_image_by_plain_scan(grey(c.haystack), grey(c.needle)), c.expected) << c.name;
    }
}

TEST(ImageSearch, GivesThePlainScansAnswerOnPicturesFullOfNearMatches) {
    // Two or three grey levels make repeated rows, partial matches and overlapping places, where a
    // search that skips ahead goes wrong first; copies of the needle are planted at random.
    std::mt19937 random(20261216);
    const auto random_image = [&](int width, int height, int levels) {
        GreyImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
        for (auto& p : image.pixels) p = static_cast<std::uint8_t>(random() % levels);
        return image;
    };
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        const int levels = 2 + round % 2;
        GreyImage screen = random_image(1 + random() % 24, 1 + random() % 16, levels);
        const GreyImage needle = random_image(1 + random() % std::min(screen.width, 4),
                                              1 + random() % std::min(screen.height, 4), levels);
        for (int copies = random() % 3; copies > 0; --copies) {
            const int left = random() % (screen.width - needle.width + 1);
            const int top = random() % (screen.height - needle.height + 1);
            for (int y = 0; y < needle.height; ++y)
                for (int x = 0; x < needle.width; ++x)
                    screen.pixels[static_cast<std::size_t>((top + y) * screen.width + left + x)] =
                        needle.pixels[static_cast<std::size_t>(y * needle.width + x)];
        }
        const auto expected = find_image_by_plain_scan(screen, needle);
        found += expected.has_value();
        ASSERT_EQ(find_image(screen, needle), expected) << "round " << round;
    }
    EXPECT_GT(found, 1000);  // the rounds hold matches as well as misses
    EXPECT_LT(found, 3000);
}

TEST(ImageSearch, PlainScreenAndAnImageThatDiffersOnlyInItsLastPixel) {
    // The case that kept the listener busy for seconds: every place matches all but one pixel.
    const GreyImage screen{1920, 1080, std::vector<std::uint8_t>(1920 * 1080, 90)};
    GreyImage image{960, 540, std::vector<std::uint8_t>(960 * 540, 90)};
    EXPECT_EQ(find_image(screen, image), (platform::Point{0, 0}));
    image.pixels.back() = 91;
    EXPECT_EQ(find_image(screen, image), std::nullopt);
}

TEST(ImageSearch, ComparesGreyLevelsSoColoursOfEqualLumaMatch) {
    // Pure red has the luma 76, as has the grey (76, 76, 76).
    const platform::Image red{1, 1, {255, 0, 0}};
    const platform::Image screen{2, 1, {0, 0, 0, 76, 76, 76}};
    EXPECT_EQ(find_image(to_grey(screen), to_grey(red)), (platform::Point{1, 0}));
}

TEST(ImageSearch, LumaWeighsTheChannelsByBt601) {
    EXPECT_EQ(luma(0, 0, 0), 0);
    EXPECT_EQ(luma(255, 255, 255), 255);
    EXPECT_EQ(luma(255, 0, 0), 76);   // 76.245
    EXPECT_EQ(luma(0, 255, 0), 150);  // 149.685, rounded
    EXPECT_EQ(luma(0, 0, 255), 29);   // 29.07
    EXPECT_EQ(luma(90, 90, 90), 90);  // greys keep their level
}

}  // namespace
}  // namespace velmora
