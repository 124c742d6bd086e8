#include "appmodules/image_search.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace velmora {

std::uint8_t luma(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint8_t>((299u * red + 587u * green + 114u * blue + 500u) / 1000u);
}

GreyImage to_grey(const platform::Image& image) {
    GreyImage grey{image.width, image.height, {}};
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    grey.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        grey.pixels[i] = luma(image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]);
    return grey;
}

std::optional<platform::Point> find_image(const GreyImage& haystack, const GreyImage& needle) {
    if (needle.width <= 0 || needle.height <= 0 || needle.width > haystack.width ||
        needle.height > haystack.height)
        return std::nullopt;
    const auto hay_width = static_cast<std::size_t>(haystack.width);
    const auto width = static_cast<std::size_t>(needle.width);
    const std::uint8_t* first_row = needle.pixels.data();
    // The needle's first row is looked for with a skipping search, so most of the screen is passed
    // over without comparing the other rows.
    const std::boyer_moore_horspool_searcher first_row_searcher(first_row, first_row + width);
    const auto rows_matching = [&](std::size_t x, std::size_t y) {
        for (std::size_t row = 1; row < static_cast<std::size_t>(needle.height); ++row)
            if (std::memcmp(haystack.pixels.data() + (y + row) * hay_width + x, first_row + row * width,
                            width) != 0)
                return false;
        return true;
    };
    for (std::size_t y = 0; y + needle.height <= static_cast<std::size_t>(haystack.height); ++y) {
        const std::uint8_t* row_begin = haystack.pixels.data() + y * hay_width;
        const std::uint8_t* row_end = row_begin + hay_width;
        for (const std::uint8_t* from = row_begin;;) {
            const std::uint8_t* found = std::search(from, row_end, first_row_searcher);
            if (found == row_end) break;
            const auto x = static_cast<std::size_t>(found - row_begin);
            if (rows_matching(x, y)) return platform::Point{static_cast<int>(x), static_cast<int>(y)};
            from = found + 1;
        }
    }
    return std::nullopt;
}

}  // namespace velmora
