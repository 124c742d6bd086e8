#include "appmodules/image_search.h"

#include <gtest/gtest.h>

#include <optional>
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
        const auto found = find_image(grey(c.haystack), grey(c.needle));
        EXPECT_EQ(found, c.expected) << c.name;
    }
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
