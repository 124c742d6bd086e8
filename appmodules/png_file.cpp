#include "appmodules/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_write.h"

// libpng reports errors by longjmp. The functions that call setjmp below hold no C++ objects of
// their own, so the jump skips no destructor; what they fill is owned by their callers.

namespace velmora {
namespace {

struct IoState {
    std::istream* in = nullptr;
    std::ostream* out = nullptr;
    char message[256] = "";
};

IoState& io_state(png_structp png) { return *static_cast<IoState*>(png_get_error_ptr(png)); }

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    IoState& state = io_state(png);
    std::snprintf(state.message, sizeof state.message, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep data, png_size_t length) {
    IoState& state = io_state(png);
    if (!state.in->read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(length)))
        png_error(png, "the file ends early or cannot be read");
}

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
    IoState& state = io_state(png);
    if (!state.out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length)))
        png_error(png, "the file cannot be written");
}

void flush_bytes(png_structp png) {
    IoState& state = io_state(png);
    if (!state.out->flush()) png_error(png, "the file cannot be written");
}

// What a read produces; owned outside the setjmp frame.
struct Decoded {
    int max_width = 0;
    int max_height = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte>* pixels = nullptr;
    std::vector<png_bytep>* rows = nullptr;
    bool too_large = false;
};

bool decode(png_structp png, png_infop info, Decoded& d) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    if (d.width > static_cast<png_uint_32>(d.max_width) ||
        d.height > static_cast<png_uint_32>(d.max_height)) {
        d.too_large = true;
        return false;
    }
    const png_byte color = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if ((color & PNG_COLOR_MASK_COLOR) == 0) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (depth == 16) png_set_strip_16(png);
    // Expanding a palette or low-depth grey turns a tRNS chunk into alpha too.
    if ((color & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS)) png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != static_cast<png_size_t>(d.width) * 3)
        png_error(png, "the image cannot be converted to 8-bit RGB");
    d.pixels->resize(static_cast<std::size_t>(d.width) * d.height * 3);
    d.rows->resize(d.height);
    for (png_uint_32 y = 0; y < d.height; ++y)
        (*d.rows)[y] = d.pixels->data() + static_cast<std::size_t>(y) * d.width * 3;
    png_read_image(png, d.rows->data());
    png_read_end(png, nullptr);
    return true;
}

bool encode(png_structp png, png_infop info, const platform::Image& image, png_bytep* rows, unsigned ppm) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void write_png(const std::filesystem::path& file, const platform::Image& image, unsigned pixels_per_metre) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
        throw PngError("cannot write " + file.string() + ": the image is empty or malformed");
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    // libpng takes rows as non-const but does not change them when writing.
    auto* pixels = const_cast<png_bytep>(image.rgb.data());
    for (int y = 0; y < image.height; ++y) rows[y] = pixels + static_cast<std::size_t>(y) * image.width * 3;
    try {
        // Written whole: the search may be reading the earlier image on another listener's thread.
        write_file_whole(file, [&](std::ostream& out) {
            IoState state;
            state.out = &out;
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
            if (png == nullptr) throw PngError("cannot write " + file.string() + ": out of memory");
            png_infop info = png_create_info_struct(png);
            if (info == nullptr) {
                png_destroy_write_struct(&png, nullptr);
                throw PngError("cannot write " + file.string() + ": out of memory");
            }
            png_set_write_fn(png, &state, write_bytes, flush_bytes);
            const bool written = encode(png, info, image, rows.data(), pixels_per_metre);
            png_destroy_write_struct(&png, &info);
            if (!written) throw PngError("cannot write " + file.string() + ": " + state.message);
        });
    } catch (const PngError&) {
        throw;
    } catch (const Error& e) {
        throw PngError(e.what());
    }
}

platform::Image read_png(const std::filesystem::path& file, int max_width, int max_height) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) throw PngFileMissing(file.string() + " does not exist");
        throw PngError("cannot open " + file.string());
    }
    png_byte signature[8] = {};
    if (!in.read(reinterpret_cast<char*>(signature), sizeof signature) || png_sig_cmp(signature, 0, 8) != 0)
        throw PngError(file.string() + " is no PNG image");

    IoState state;
    state.in = &in;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (png == nullptr) throw PngError("cannot read " + file.string() + ": out of memory");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw PngError("cannot read " + file.string() + ": out of memory");
    }
    png_set_read_fn(png, &state, read_bytes);
    png_set_sig_bytes(png, 8);

    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    Decoded decoded;
    decoded.max_width = max_width;
    decoded.max_height = max_height;
    decoded.pixels = &pixels;
    decoded.rows = &rows;
    bool ok = false;
    try {
        ok = decode(png, info, decoded);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (decoded.too_large)
        throw PngError(file.string() + " is " + std::to_string(decoded.width) + " by " +
                       std::to_string(decoded.height) + " pixels, larger than the screen (" +
                       std::to_string(max_width) + " by " + std::to_string(max_height) + ")");
    if (!ok) throw PngError("cannot read " + file.string() + ": " + state.message);

    platform::Image image;
    image.width = static_cast<int>(decoded.width);
    image.height = static_cast<int>(decoded.height);
    image.rgb = std::move(pixels);
    return image;
}

}  // namespace velmora
