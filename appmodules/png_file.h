#pragma once

#include <filesystem>

#include "common/error.h"
#include "platform/types.h"

namespace velmora {

// A PNG file that cannot be read or written.
class PngError : public Error {
public:
    using Error::Error;
};

// The file to read is not there.
class PngFileMissing : public PngError {
public:
    using PngError::PngError;
};

// Writes an RGB image as an 8-bit RGB PNG with the given resolution in both directions, replacing
// any earlier file.
void write_png(const std::filesystem::path& file, const platform::Image& image, unsigned pixels_per_metre);

// Reads any PNG that libpng can turn into 8-bit RGB (palette, grey, 16-bit; alpha is dropped).
// The file is outside input: an image wider or higher than the limits, a damaged or truncated
// file, or one that is no PNG at all throws PngError.
platform::Image read_png(const std::filesystem::path& file, int max_width, int max_height);

}  // namespace velmora
