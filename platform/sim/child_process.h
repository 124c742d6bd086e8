#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace platform::sim {

// A real process of one of the project's programs, started in a given working folder; the
// end-to-end tests drive the programs built on the simulated desktop with it.
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& executable, const std::filesystem::path& working_folder,
            const std::map<std::string, std::string>& extra_environment,
            const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> env_strings;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const auto name = entry.substr(0, entry.find('='));
            if (extra_environment.count(name) == 0) env_strings.push_back(entry);
        }
        for (const auto& [name, value] : extra_environment) env_strings.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);

        std::vector<std::string> args{executable.string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        // posix_spawn has no working-folder attribute in this libc; fork and exec instead.
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            if (::chdir(working_folder.c_str()) != 0) ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~ChildProcess() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            int ignored = 0;
            ::waitpid(pid_, &ignored, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The exit status once the program has ended within the time, else nothing.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        if (status_) return status_;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (true) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                return status_;
            }
            if (std::chrono::steady_clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace platform::sim
