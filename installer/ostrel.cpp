#include "installer/ostrel.h"

namespace ostrel {

const char* log_file_name() { return "Ostrel.log"; }

}  // namespace ostrel
