#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace ostrel {

// A member refused for what it is (its name, its kind): trying it again gives the same answer.
class MemberRefused : public velmora::Error {
public:
    using velmora::Error::Error;
};

// Where a ZIP member lands below the extraction folder. Member names are outside input, so
// nothing of a name may lead out of that folder: "\" counts as a separator like "/"; a drive
// ("C:") or a UNC server and share ("\\server\share") at the start, leading separators and
// ".", ".." and empty steps are dropped, so such a member lands inside the folder. What that
// leaves unsafe on Windows is refused (MemberRefused): a colon (an alternate data stream,
// "a.txt:evil"), a reserved device name ("CON", "NUL.txt", "sub/aux.c") and a name of which
// nothing is left.
struct MemberPath {
    std::vector<std::string> steps;  // folder names, then the file's or folder's own name
    bool folder = false;             // the name ends in a separator
};

MemberPath member_path(std::string_view name);

// True for a name Windows takes as a device whatever its folder or extension.
bool is_reserved_device_name(std::string_view step);

}  // namespace ostrel
