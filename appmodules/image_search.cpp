#include "appmodules/image_search.h"

#include <cstring>
#include <random>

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

namespace {

__extension__ typedef unsigned __int128 Wide;

// Polynomial hashes of pixel rows modulo the prime 2^61 - 1, with a base drawn once per run, so
// that no screen can be made to collide on purpose.
constexpr std::uint64_t modulus = (std::uint64_t{1} << 61) - 1;

std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b) {
    const Wide product = static_cast<Wide>(a) * b;
    const std::uint64_t folded =
        static_cast<std::uint64_t>(product & modulus) + static_cast<std::uint64_t>(product >> 61);
    return folded >= modulus ? folded - modulus : folded;
}

std::uint64_t add_mod(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    return sum >= modulus ? sum - modulus : sum;
}

std::uint64_t random_base() {
    static const std::uint64_t base = [] {
        std::uint64_t drawn = 0;
        try {
            std::random_device random;
            drawn = (std::uint64_t{random()} << 32) ^ random();
        } catch (...) {
            drawn = 0x5bd1e9955bd1e995ull;
        }
        return 256 + drawn % (modulus - 512);
    }();
    return base;
}

std::uint64_t hash_of(const std::uint8_t* pixels, std::size_t count, std::uint64_t base) {
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < count; ++i) hash = add_mod(mul_mod(hash, base), pixels[i]);
    return hash;
}

bool same_at(const GreyImage& haystack, const GreyImage& needle, std::size_t x, std::size_t y) {
    const auto hay_width = static_cast<std::size_t>(haystack.width);
    const auto width = static_cast<std::size_t>(needle.width);
    for (std::size_t row = 0; row < static_cast<std::size_t>(needle.height); ++row)
        if (std::memcmp(haystack.pixels.data() + (y + row) * hay_width + x,
                        needle.pixels.data() + row * width, width) != 0)
            return false;
    return true;
}

bool fits(const GreyImage& haystack, const GreyImage& needle) {
    return needle.width > 0 && needle.height > 0 && needle.width <= haystack.width &&
           needle.height <= haystack.height;
}

}  // namespace

std::optional<platform::Point> find_image(const GreyImage& haystack, const GreyImage& needle) {
    if (!fits(haystack, needle)) return std::nullopt;
    const auto hay_width = static_cast<std::size_t>(haystack.width);
    const auto width = static_cast<std::size_t>(needle.width);
    const auto height = static_cast<std::size_t>(needle.height);
    const std::size_t columns = hay_width - width + 1;
    const std::uint64_t base = random_base();

    // Each screen row is hashed in every window of the image's width with a rolling hash; each
    // column of windows is then searched for the image's sequence of row hashes by Knuth, Morris
    // and Pratt. Rows are taken from the top, so the places complete in scanning order (top, then
    // left) and the first whose pixels really match is the answer. The cost is near the size of
    // the screen plus the image, where comparing place by place costs their product.
    std::vector<std::uint64_t> rows(height);
    for (std::size_t row = 0; row < height; ++row)
        rows[row] = hash_of(needle.pixels.data() + row * width, width, base);
    std::vector<std::uint32_t> fallback(height, 0);  // longest proper border of rows[0..k]
    for (std::size_t k = 1, border = 0; k < height; ++k) {
        while (border > 0 && rows[k] != rows[border]) border = fallback[border - 1];
        if (rows[k] == rows[border]) ++border;
        fallback[k] = static_cast<std::uint32_t>(border);
    }
    std::uint64_t leading = 1;  // base^(width - 1): the weight of the pixel that leaves a window
    for (std::size_t i = 1; i < width; ++i) leading = mul_mod(leading, base);

    std::vector<std::uint32_t> matched(columns, 0);  // rows matched so far above, per column
    for (std::size_t y = 0; y < static_cast<std::size_t>(haystack.height); ++y) {
        const std::uint8_t* line = haystack.pixels.data() + y * hay_width;
        std::uint64_t window = hash_of(line, width, base);
        for (std::size_t x = 0;; ++x) {
            std::size_t k = matched[x];
            while (k > 0 && rows[k] != window) k = fallback[k - 1];
            if (rows[k] == window) ++k;
            if (k == height) {
                const std::size_t top = y + 1 - height;
                if (same_at(haystack, needle, x, top))
                    return platform::Point{static_cast<int>(x), static_cast<int>(top)};
                k = fallback[height - 1];
            }
            matched[x] = static_cast<std::uint32_t>(k);
            if (x + 1 == columns) break;
            window =
                add_mod(mul_mod(add_mod(window, modulus - mul_mod(line[x], leading)), base), line[x + width]);
        }
    }
    return std::nullopt;
}

std::optional<platform::Point> find_image_by_plain_scan(const GreyImage& haystack, const GreyImage& needle) {
    if (!fits(haystack, needle)) return std::nullopt;
    for (std::size_t y = 0; y + needle.height <= static_cast<std::size_t>(haystack.height); ++y)
        for (std::size_t x = 0; x + needle.width <= static_cast<std::size_t>(haystack.width); ++x)
            if (same_at(haystack, needle, x, y))
                return platform::Point{static_cast<int>(x), static_cast<int>(y)};
    return std::nullopt;
}

}  // namespace velmora
