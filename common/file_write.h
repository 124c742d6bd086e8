#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>

namespace velmora {

// Writes a file whole: the content goes to a new temporary file in the same folder, which then
// takes the file's place by a rename. A reader, or a program killed midway, finds either the
// earlier file (or none) or the complete new one, never a part. On failure the earlier file is
// left as it was, the temporary file is removed, and velmora::Error is thrown.
void write_file_whole(const std::filesystem::path& file, std::string_view content);

// The same, with the content written into the stream by `write`; an exception from `write`
// leaves the earlier file as it was and passes on.
void write_file_whole(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write);

}  // namespace velmora
