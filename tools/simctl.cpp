// Sends one command to a running program's simulated desktop and prints the reply.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/control.h"

int main(int argc, char** argv) {
    const char* socket = std::getenv("VELMORA_SIM_CONTROL");
    const std::string path = socket != nullptr ? socket : "velmora.sock";
    std::string line;
    for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
    if (line.empty()) {
        std::fprintf(stderr, "usage: simctl COMMAND... (see platform/sim/control.h)\n");
        return 2;
    }
    try {
        std::fputs(platform::sim::send_control_command(path, line).c_str(), stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simctl: %s\n", e.what());
        return 1;
    }
    return 0;
}
