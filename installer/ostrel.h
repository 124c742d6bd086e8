#pragma once

namespace ostrel {

const char* log_file_name();

}  // namespace ostrel
