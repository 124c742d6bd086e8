#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <stdexcept>

namespace platform::sim {
namespace {

bool contains(Rect r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

void SimDesktop::set_screen(Rect bounds, Rect primary) {
    std::lock_guard lock(mutex_);
    screen_bounds_ = bounds;
    primary_ = primary;
    framebuffer_.width = bounds.width();
    framebuffer_.height = bounds.height();
    framebuffer_.rgb.assign(static_cast<std::size_t>(bounds.width()) * bounds.height() * 3, 0);
}

void SimDesktop::fill(Rect area, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::lock_guard lock(mutex_);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            if (!contains(screen_bounds_, x, y)) continue;
            const std::size_t at = (static_cast<std::size_t>(y - screen_bounds_.top) * framebuffer_.width +
                                    (x - screen_bounds_.left)) * 3;
            framebuffer_.rgb[at] = r;
            framebuffer_.rgb[at + 1] = g;
            framebuffer_.rgb[at + 2] = b;
        }
}

void SimDesktop::draw(Point top_left, const Image& image) {
    std::lock_guard lock(mutex_);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int sx = top_left.x + x;
            const int sy = top_left.y + y;
            if (!contains(screen_bounds_, sx, sy)) continue;
            const std::size_t to = (static_cast<std::size_t>(sy - screen_bounds_.top) * framebuffer_.width +
                                    (sx - screen_bounds_.left)) * 3;
            const std::size_t from = (static_cast<std::size_t>(y) * image.width + x) * 3;
            std::copy_n(image.rgb.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        framebuffer_.rgb.begin() + static_cast<std::ptrdiff_t>(to));
        }
}

Rect SimDesktop::primary_screen() {
    std::lock_guard lock(mutex_);
    return primary_;
}

Image SimDesktop::capture(Rect area) {
    std::lock_guard lock(mutex_);
    if (area.width() <= 0 || area.height() <= 0 || area.left < screen_bounds_.left ||
        area.top < screen_bounds_.top || area.right > screen_bounds_.right ||
        area.bottom > screen_bounds_.bottom)
        throw std::runtime_error("the capture area lies outside the screen");
    Image image;
    image.width = area.width();
    image.height = area.height();
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
        const std::size_t from = (static_cast<std::size_t>(area.top - screen_bounds_.top + y) * framebuffer_.width +
                                  (area.left - screen_bounds_.left)) * 3;
        std::copy_n(framebuffer_.rgb.begin() + static_cast<std::ptrdiff_t>(from), image.width * 3,
                    image.rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * image.width * 3));
    }
    return image;
}

}  // namespace platform::sim
