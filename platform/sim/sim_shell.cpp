#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "platform/sim/oem_code_page.h"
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

bool is_batch_file(const std::string& program) {
    if (program.size() < 4) return false;
    std::string extension = program.substr(program.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == ".bat" || extension == ".cmd";
}

// The lines of a batch file as the interpreter reads them: its bytes in the OEM code page, split
// at line ends (CR LF or LF). A file that cannot be read gives none.
std::vector<std::string> batch_lines(const std::string& program) {
    std::ifstream in(std::filesystem::path(program), std::ios::binary);
    if (!in) return {};
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string::npos) end = bytes.size();
        std::size_t stop = end;
        if (stop > begin && bytes[stop - 1] == '\r') --stop;
        lines.push_back(oem_to_utf8(std::string_view(bytes).substr(begin, stop - begin)));
        begin = end + 1;
    }
    return lines;
}

}  // namespace

int SimDesktop::run(const std::string& command_line) {
    record("command", command_line);
    int code = 0;
    bool starting = false;
    {
        std::lock_guard lock(mutex_);
        code = command_exit_code_;
        starting = starting_programs_;
    }
    const auto start = parse_start_command(command_line);
    if (!start) return code;
    if (is_batch_file(start->program)) {
        for (const auto& line : batch_lines(start->program)) record("batch-line", line);
        return code;
    }
    if (!starting) return code;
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

void SimDesktop::set_starting_programs(bool starting) {
    std::lock_guard lock(mutex_);
    starting_programs_ = starting;
}

}  // namespace platform::sim
