#pragma once

namespace velmora {

// Thrown to end the calling thread with a status. Deliberately not a std::exception, so that
// error handlers written as catch (const std::exception&) let it pass.
struct ExitRequest {
    int status;
};

[[noreturn]] inline void request_exit(int status) { throw ExitRequest{status}; }

// Ends the process at once with the status, after the log has been flushed. Static destructors
// do not run: detached threads may still be using the shared components.
[[noreturn]] void end_process(int status);

}  // namespace velmora
