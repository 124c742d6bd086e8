#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_processes.h"
#include "platform/sim/windows_command_line.h"

extern char** environ;

namespace platform::sim {
namespace {

// The programs of this build, which lie beside the running program.
constexpr const char* build_programs[] = {"velmora", "ostrel"};

// The build's program that a Windows program path names ("C:\Apps\Tool\ostrel.exe" names
// "ostrel"), when there is one.
std::optional<std::filesystem::path> build_program(const std::string& windows_path) {
    const auto slash = windows_path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? windows_path : windows_path.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    for (const char* program : build_programs) {
        if (name != program) continue;
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return std::nullopt;
        const auto path = self.parent_path() / program;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return std::nullopt;
}

// A file named by the simulated desktop's own variables follows the program: "velmora.sock"
// becomes "ostrel.sock" beside it, so that two programs never share a control socket or an event
// file.
void give_own_file(std::map<std::string, std::string>& environment, const std::string& name,
                   const std::string& program) {
    const auto it = environment.find(name);
    if (it == environment.end() || it->second.empty()) return;
    std::filesystem::path file = it->second;
    file.replace_filename(program + file.extension().string());
    it->second = file.string();
}

}  // namespace

int SimDesktop::run(const std::string& command_line) {
    record("command", command_line);
    int code = 0;
    {
        std::lock_guard lock(mutex_);
        code = command_exit_code_;
    }
    const auto start = parse_start_command(command_line);
    if (!start) return code;
    const auto program = build_program(start->program);
    if (!program) return code;

    // The program gets this process's environment, as the simulated desktop sees it.
    std::map<std::string, std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto equals = entry.find('=');
        if (equals != std::string::npos) environment[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    {
        std::lock_guard lock(mutex_);
        for (const auto& [name, value] : variables_) {
            if (value)
                environment[name] = *value;
            else
                environment.erase(name);
        }
    }
    const std::string stem = program->filename().string();
    give_own_file(environment, "VELMORA_SIM_CONTROL", stem);
    give_own_file(environment, "VELMORA_SIM_EVENT_LOG", stem);

    std::vector<std::string> arguments{start->program};
    for (auto& argument : split_windows_arguments(start->arguments)) arguments.push_back(std::move(argument));
    try {
        const std::uint32_t pid = start_detached(*program, arguments, environment);
        record("process-start", std::to_string(pid) + " " + start->program);
    } catch (const ProcessError& e) {
        record("process-start-failed", e.what());
        return 1;
    }
    return code;
}

void SimDesktop::set_command_exit_code(int code) {
    std::lock_guard lock(mutex_);
    command_exit_code_ = code;
}

}  // namespace platform::sim
