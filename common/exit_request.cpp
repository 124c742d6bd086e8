#include "common/exit_request.h"

#include <cstdlib>

#include "common/log.h"

namespace velmora {

void end_process(int status) {
    log::flush();
    std::_Exit(status);
}

}  // namespace velmora
