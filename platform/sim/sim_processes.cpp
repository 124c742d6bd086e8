#include "platform/sim/sim_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/sim/sim_desktop.h"

namespace platform::sim {
namespace {

std::filesystem::path proc_dir(std::uint32_t pid) {
    return std::filesystem::path("/proc") / std::to_string(pid);
}

std::string read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What /proc/PID/stat says of a process: its state letter and its start time, which tells it
// from a later process that gets the same id.
struct StatLine {
    char state = '?';
    unsigned long long start_time = 0;
};

std::optional<StatLine> read_stat(std::uint32_t pid) {
    const std::string text = read_whole(proc_dir(pid) / "stat");
    // The name in parentheses may hold blanks and parentheses itself: the fields follow the last ")".
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    StatLine stat;
    fields >> stat.state;
    std::string skipped;
    // Fields 4 to 21, then the start time (field 22).
    for (int i = 4; i <= 21; ++i) fields >> skipped;
    fields >> stat.start_time;
    if (!fields) return std::nullopt;
    return stat;
}

bool ended(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

std::string windows_style(std::string name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".exe") != 0) name += ".exe";
    return name;
}

class SimProcess final : public Process {
public:
    SimProcess(SimDesktop& desktop, std::uint32_t pid, unsigned long long start_time)
        : desktop_(desktop), pid_(pid), start_time_(start_time) {}

    std::uint32_t id() const override { return pid_; }

    std::string executable_name() override {
        if (!same_process()) throw ProcessError("process " + std::to_string(pid_) + " no longer exists");
        return simulated_executable_name(pid_);
    }

    bool is_running() override {
        const auto stat = read_stat(pid_);
        return stat && stat->start_time == start_time_ && !ended(stat->state);
    }

    void terminate() override {
        if (!is_running()) return;
        desktop_.record("terminate", std::to_string(pid_));
        if (::kill(static_cast<pid_t>(pid_), SIGKILL) != 0 && errno != ESRCH)
            throw ProcessError("cannot terminate process " + std::to_string(pid_) + ": " +
                               std::strerror(errno));
    }

private:
    bool same_process() const {
        const auto stat = read_stat(pid_);
        return stat && stat->start_time == start_time_;
    }

    SimDesktop& desktop_;
    std::uint32_t pid_;
    unsigned long long start_time_;
};

}  // namespace

std::string simulated_executable_name(std::uint32_t pid) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(proc_dir(pid) / "exe", ec).filename().string();
    // A program file replaced while it runs (a rebuild) reads as "NAME (deleted)".
    if (const auto mark = target.rfind(" (deleted)"); mark != std::string::npos && mark + 10 == target.size())
        target.erase(mark);
    if (ec || target.empty()) {
        // Another user's process hides its executable; its short name is still there.
        target = read_whole(proc_dir(pid) / "comm");
        while (!target.empty() && target.back() == '\n') target.pop_back();
        if (target.empty()) throw ProcessError("no process with id " + std::to_string(pid));
    }
    return windows_style(target);
}

std::unique_ptr<Process> SimProcesses::open(std::uint32_t pid) {
    const auto stat = read_stat(pid);
    if (pid == 0 || !stat) throw ProcessError("no process with id " + std::to_string(pid));
    return std::make_unique<SimProcess>(desktop_, pid, stat->start_time);
}

std::vector<RunningProcess> SimProcesses::running_processes() {
    std::vector<RunningProcess> found;
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc", ec);
    if (ec) throw ProcessError("cannot list the processes: " + ec.message());
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        const auto pid = static_cast<std::uint32_t>(std::stoul(name));
        const auto stat = read_stat(pid);
        if (!stat || ended(stat->state)) continue;
        try {
            found.push_back({pid, simulated_executable_name(pid)});
        } catch (const ProcessError&) {
            // Ended while the list was read.
        }
    }
    return found;
}

std::vector<std::string> SimProcesses::own_arguments() {
    const std::string text = read_whole("/proc/self/cmdline");
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\0', at);
        arguments.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return arguments;
}

std::uint32_t start_detached(const std::filesystem::path& executable,
                             const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment) {
    // Everything the children need is made before fork(): after it only async-signal-safe calls.
    std::vector<std::string> env_strings;
    for (const auto& [name, value] : environment) env_strings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string path = executable.string();

    // Two forks, so that the program is nobody's child here, as a program that "start" launches
    // belongs to no one; one pipe brings back its id, the other a failed exec's error.
    int id_pipe[2];
    int exec_pipe[2];
    if (::pipe2(id_pipe, O_CLOEXEC) != 0)
        throw ProcessError(std::string("cannot start: ") + std::strerror(errno));
    if (::pipe2(exec_pipe, O_CLOEXEC) != 0) {
        ::close(id_pipe[0]);
        ::close(id_pipe[1]);
        throw ProcessError(std::string("cannot start: ") + std::strerror(errno));
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        const pid_t program = ::fork();
        if (program == 0) {
            ::execve(path.c_str(), argv.data(), envp.data());
            const int error = errno;
            [[maybe_unused]] auto written = ::write(exec_pipe[1], &error, sizeof error);
            ::_exit(127);
        }
        [[maybe_unused]] auto written = ::write(id_pipe[1], &program, sizeof program);
        ::_exit(0);
    }
    ::close(id_pipe[1]);
    ::close(exec_pipe[1]);
    pid_t program = -1;
    int exec_error = 0;
    if (middle > 0) {
        int ignored = 0;
        ::waitpid(middle, &ignored, 0);
        if (::read(id_pipe[0], &program, sizeof program) != sizeof program) program = -1;
        // End of file once the program has been exec'd (the pipe closes on exec) or has failed.
        if (program > 0 && ::read(exec_pipe[0], &exec_error, sizeof exec_error) != sizeof exec_error)
            exec_error = 0;
    }
    ::close(id_pipe[0]);
    ::close(exec_pipe[0]);
    if (middle < 0 || program <= 0) throw ProcessError("cannot start " + path + ": fork failed");
    if (exec_error != 0) throw ProcessError("cannot start " + path + ": " + std::strerror(exec_error));
    return static_cast<std::uint32_t>(program);
}

}  // namespace platform::sim
