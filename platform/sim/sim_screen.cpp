#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <stdexcept>

namespace platform::sim {

void SimDesktop::set_screen(Rect bounds, Rect primary) {
    std::lock_guard lock(mutex_);
    screen_bounds_ = bounds;
    primary_ = primary;
    framebuffer_ = Image{};
}

Image& SimDesktop::framebuffer() {
    // 6 MB for a full-HD screen: too much to make at every start when nothing looks at it.
    if (framebuffer_.rgb.empty()) {
        framebuffer_.width = screen_bounds_.width();
        framebuffer_.height = screen_bounds_.height();
        framebuffer_.rgb.assign(static_cast<std::size_t>(framebuffer_.width) * framebuffer_.height * 3, 0);
    }
    return framebuffer_;
}

bool SimDesktop::framebuffer_made() const {
    std::lock_guard lock(mutex_);
    return !framebuffer_.rgb.empty();
}

void SimDesktop::fill(Rect area, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::lock_guard lock(mutex_);
    // Clipped to the screen first: an area of any size costs at most the screen.
    const int left = std::max(area.left, screen_bounds_.left),
              right = std::min(area.right, screen_bounds_.right);
    const int top = std::max(area.top, screen_bounds_.top),
              bottom = std::min(area.bottom, screen_bounds_.bottom);
    if (left >= right || top >= bottom) return;
    Image& screen = framebuffer();
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y - screen_bounds_.top) * screen.width +
                                    static_cast<std::size_t>(x - screen_bounds_.left)) *
                                   3;
            screen.rgb[at] = r;
            screen.rgb[at + 1] = g;
            screen.rgb[at + 2] = b;
        }
}

void SimDesktop::draw(Point top_left, const Image& image) {
    std::lock_guard lock(mutex_);
    Image& screen = framebuffer();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const long long sx = static_cast<long long>(top_left.x) + x;
            const long long sy = static_cast<long long>(top_left.y) + y;
            if (sx < screen_bounds_.left || sx >= screen_bounds_.right || sy < screen_bounds_.top ||
                sy >= screen_bounds_.bottom)
                continue;
            const std::size_t to = (static_cast<std::size_t>(sy - screen_bounds_.top) * screen.width +
                                    static_cast<std::size_t>(sx - screen_bounds_.left)) *
                                   3;
            const std::size_t from = (static_cast<std::size_t>(y) * image.width + x) * 3;
            std::copy_n(image.rgb.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        screen.rgb.begin() + static_cast<std::ptrdiff_t>(to));
        }
}

Rect SimDesktop::primary_screen() {
    std::lock_guard lock(mutex_);
    return primary_;
}

Image SimDesktop::capture(Rect area) {
    std::lock_guard lock(mutex_);
    if (area.left < screen_bounds_.left || area.top < screen_bounds_.top ||
        area.right > screen_bounds_.right || area.bottom > screen_bounds_.bottom || area.left >= area.right ||
        area.top >= area.bottom)
        throw std::runtime_error("the capture area lies outside the screen");
    const Image& screen = framebuffer();
    Image image;
    image.width = area.width();
    image.height = area.height();
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
        const std::size_t from = (static_cast<std::size_t>(area.top - screen_bounds_.top + y) * screen.width +
                                  static_cast<std::size_t>(area.left - screen_bounds_.left)) *
                                 3;
        std::copy_n(
            screen.rgb.begin() + static_cast<std::ptrdiff_t>(from), image.width * 3,
            image.rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * image.width * 3));
    }
    return image;
}

}  // namespace platform::sim
