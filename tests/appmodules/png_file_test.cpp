#include "appmodules/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Writes a PNG in any layout libpng can write; `rows` hold the raw bytes of each row.
void write_raw_png(const std::filesystem::path& file, int width, int color_type, int bit_depth,
                   std::vector<std::vector<png_byte>> rows, const std::vector<png_color>& palette = {},
                   const std::vector<png_byte>& transparency = {}, bool interlaced = false) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(rows.size()), bit_depth,
                 color_type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

TEST(PngFile, ReadsEveryLayoutAs8BitRgb) {
    struct Case {
        const char* name;
        int color_type;
        int bit_depth;
        std::vector<png_byte> row;  // one row of three pixels
        std::vector<png_byte> rgb;
        std::vector<png_color> palette = {};
        std::vector<png_byte> transparency = {};
        bool interlaced = false;
    };
    const std::vector<png_byte> rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    const Case cases[] = {
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8, rgb, rgb},
        {"rgb 8 interlaced", PNG_COLOR_TYPE_RGB, 8, rgb, rgb, {}, {}, true},
        {"rgb 16",
         PNG_COLOR_TYPE_RGB,
         16,
         {10, 10, 20, 20, 30, 30, 40, 40, 50, 50, 60, 60, 70, 70, 80, 80, 90, 90},
         rgb},
        {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255}, rgb},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, {0, 128, 255}, {0, 0, 0, 128, 128, 128, 255, 255, 255}},
        {"grey 16",
         PNG_COLOR_TYPE_GRAY,
         16,
         {0, 0, 0xAB, 0xAB, 0xFF, 0xFF},
         {0, 0, 0, 0xAB, 0xAB, 0xAB, 0xFF, 0xFF, 0xFF}},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, {0b10100000}, {255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {"grey alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {5, 0, 6, 100, 7, 255}, {5, 5, 5, 6, 6, 6, 7, 7, 7}},
        {"palette",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {2, 0, 1},
         {70, 80, 90, 10, 20, 30, 40, 50, 60},
         {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}},
        {"palette with transparency",
         PNG_COLOR_TYPE_PALETTE,
         4,
         {0x21, 0x00},
         {70, 80, 90, 40, 50, 60, 10, 20, 30},
         {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
         {0, 128}},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "img.png";
        write_raw_png(file, 3, c.color_type, c.bit_depth, {c.row, c.row}, c.palette, c.transparency,
                      c.interlaced);
        const platform::Image image = read_png(file, 1920, 1080);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        std::vector<png_byte> both = c.rgb;
        both.insert(both.end(), c.rgb.begin(), c.rgb.end());
        EXPECT_EQ(image.rgb, both);
    }
}

TEST(PngFile, WrittenImageReadsBackUnchanged) {
    testing::TempDir dir;
    platform::Image image{3, 2, {}};
    for (int i = 0; i < 18; ++i) image.rgb.push_back(static_cast<std::uint8_t>(i * 14));
    write_png(dir / "img.png", image, 11811);
    const platform::Image back = read_png(dir / "img.png", 3, 2);  // the limits are inclusive
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgb, image.rgb);
}

TEST(PngFile, RefusesWhatIsNoUsableImage) {
    testing::TempDir dir;
    platform::Image wide{4, 1, std::vector<std::uint8_t>(12, 7)};
    write_png(dir / "wide.png", wide, 11811);
    const std::string whole = testing::read_file(dir / "wide.png");
    testing::write_file(dir / "truncated.png", whole.substr(0, whole.size() - 20));
    testing::write_file(dir / "text.png", "this is no image");
    testing::write_file(dir / "empty.png", "");

    EXPECT_THROW(read_png(dir / "absent.png", 100, 100), PngFileMissing);
    for (const char* name : {"truncated.png", "text.png", "empty.png"}) {
        try {
            read_png(dir / name, 100, 100);
            ADD_FAILURE() << name << " was read";
        } catch (const PngFileMissing&) {
            ADD_FAILURE() << name << " counted as missing";
        } catch (const PngError&) {
        }
    }
    try {
        read_png(dir / "wide.png", 3, 100);
        ADD_FAILURE() << "an image wider than the limit was read";
    } catch (const PngError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than the screen"), std::string::npos) << e.what();
    }
    EXPECT_THROW(write_png(dir / "no-such-folder" / "img.png", wide, 11811), PngError);
    EXPECT_THROW(write_png(dir / "zero.png", platform::Image{0, 0, {}}, 11811), PngError);
}

}  // namespace
}  // namespace velmora
