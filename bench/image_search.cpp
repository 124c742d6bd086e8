// The image search of "<ctrl>+d", which runs on the hot-key listener: the new search against the
// plain scan that compares every place pixel by pixel, on the worst case (a plain screen and an
// image that differs from it only in its last pixel) and on a typical case (the 201 by 24 capture
// on a busy screen).
#include "appmodules/image_search.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using velmora::GreyImage;
using Search = std::function<std::optional<platform::Point>(const GreyImage&, const GreyImage&)>;

// The median time of `runs` searches, in milliseconds; the answer must be `expected`.
double median_ms(const Search& search, const GreyImage& screen, const GreyImage& image, int runs,
                 std::optional<platform::Point> expected) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto found = search(screen, image);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (found != expected) {
            std::fprintf(stderr, "wrong answer\n");
            std::exit(1);
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void compare(const char* name, const GreyImage& screen, const GreyImage& image, int plain_runs,
             std::optional<platform::Point> expected) {
    const double fast = median_ms(velmora::find_image, screen, image, 21, expected);
    const double plain = median_ms(velmora::find_image_by_plain_scan, screen, image, plain_runs, expected);
    std::printf("%s: %.1f ms (plain scan %.1f ms, %.1f times as long)\n", name, fast, plain, plain / fast);
    std::fflush(stdout);
}

}  // namespace

int main() {
    // Worst case: every place matches all but the image's last pixel.
    const GreyImage plain_screen{1920, 1080, std::vector<std::uint8_t>(1920 * 1080, 90)};
    GreyImage almost{960, 540, std::vector<std::uint8_t>(960 * 540, 90)};
    almost.pixels.back() = 91;
    compare("worst case, 960x540 image on a plain 1920x1080 screen, no match", plain_screen, almost, 1,
            std::nullopt);

    // Typical: a busy screen and the capture of the fixed box, found where it was taken.
    std::mt19937 random(1);
    GreyImage busy{1920, 1080, std::vector<std::uint8_t>(1920 * 1080)};
    for (auto& p : busy.pixels) p = static_cast<std::uint8_t>(random() % 8);
    GreyImage capture{201, 24, {}};
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 201; ++x)
            capture.pixels.push_back(busy.pixels[static_cast<std::size_t>((244 + y) * 1920 + 291 + x)]);
    compare("typical, the 201x24 capture on a busy 1920x1080 screen", busy, capture, 21,
            platform::Point{291, 244});
    return 0;
}
