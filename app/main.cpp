#include <exception>

#include "common/exit_request.h"
#include "app/application.h"
#include "core/config.h"
#include "platform/platform.h"

// Velmora takes no arguments; everything it needs lies in its working folder.
int main() {
    const auto backend = platform::make_backend();
    auto& platform = backend->platform();
    velmora::Config config;
    try {
        config = velmora::load_config(velmora::config_file_name);
    } catch (...) {
        velmora::report_unlisted_failure(platform.dialogs, std::current_exception());
        velmora::end_process(1);
    }
    velmora::Application application(platform, std::move(config));
    application.run();
}
