#pragma once

#include <functional>
#include <string>

namespace velmora {

// Starts a detached background thread. The body runs inside a wrapper that lets nothing escape:
// an exit request ends the thread silently, any other error is logged with its trace under the
// thread's name. The thread never keeps the process alive.
void start_background_thread(std::string name, std::function<void()> body);

// Runs the body as the main thread's whole life: an exit request ends the process with its status
// after the log is flushed; an error that nothing handled ends it with status 1.
[[noreturn]] void run_main_thread(const std::function<int()>& body);

}  // namespace velmora
