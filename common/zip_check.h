#pragma once

#include <filesystem>

namespace velmora {

// Checks the layout of a ZIP archive before anything trusts it: an end record and a central
// directory that lie inside the file, every entry's local header agreeing with its central one,
// the entries' data lying before the central directory without two entries sharing bytes, and
// no stored or deflated entry declaring more than its data can give. Reads the records only,
// never the members' data. Throws Error naming the fault; a file that passes opens in any ZIP
// reader, though a member's data may still fail its checksum.
void check_zip_archive(const std::filesystem::path& file);

}  // namespace velmora
