#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types.h"

namespace velmora {

// A place on the screen: the top-left pixel and the size, in screen pixels.
struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

// One grey level a pixel, rows top to bottom.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// BT.601 luma, (299 R + 587 G + 114 B) / 1000 rounded half up; used for the image and the screen
// alike, so equal colours always give equal levels.
std::uint8_t luma(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

GreyImage to_grey(const platform::Image& image);

// The top-left position of the first place in `haystack` where every grey level of `needle`
// matches exactly, scanning rows from the top and each row from the left. An empty needle, or one
// larger than the haystack, is found nowhere. Runs on the hot-key listener, so its cost stays near
// the size of the haystack plus the needle, whatever the pictures.
std::optional<platform::Point> find_image(const GreyImage& haystack, const GreyImage& needle);

// The same answer by comparing every place in scanning order, pixel by pixel: the reference that
// find_image is tested and measured against. Its cost can reach the haystack's size times the
// needle's.
std::optional<platform::Point> find_image_by_plain_scan(const GreyImage& haystack, const GreyImage& needle);

}  // namespace velmora
