#pragma once

#include <filesystem>

namespace ostrel {

// Empties "tmp" of what an earlier run left there, so that the script moves this update's files
// only. Throws velmora::Error when "tmp" is a link (it is refused, and nothing behind it is
// touched) or not a folder, or cannot be emptied. Links inside it are removed themselves, never
// followed. A missing folder is left missing.
void empty_extraction_folder(const std::filesystem::path& folder);

}  // namespace ostrel
