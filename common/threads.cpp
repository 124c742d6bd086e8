#include "common/threads.h"

#include <thread>

#include "common/exit_request.h"
#include "common/log.h"

namespace velmora {

void start_background_thread(std::string name, std::function<void()> body) {
    std::thread([name = std::move(name), body = std::move(body)] {
        try {
            body();
        } catch (const ExitRequest&) {
            // Ends this thread only.
        } catch (...) {
            log::error("Unhandled exception in thread " + name, std::current_exception());
        }
    }).detach();
}

void run_main_thread(const std::function<int()>& body) {
    int status = 1;
    try {
        status = body();
    } catch (const ExitRequest& request) {
        status = request.status;
    } catch (...) {
        status = 1;
    }
    end_process(status);
}

}  // namespace velmora
