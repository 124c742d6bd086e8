#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "installer/ostrel.h"
#include "platform/sim/child_process.h"
#include "platform/sim/sim_desktop.h"
#include "tests/support/started_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace ostrel::testing {

namespace fs = std::filesystem;
using velmora::testing::read_file;
using velmora::testing::write_file;
using velmora::testing::ZipWriter;

// Records the waits asked for instead of waiting (beyond the end of a terminated process); a test
// can act at a given wait.
class RecordingClock final : public platform::Clock {
public:
    void sleep(double seconds) override {
        waits.push_back(seconds);
        if (on_terminated_wait) on_terminated_wait();
        if (on_wait) on_wait(waits.size());
    }
    std::vector<double> waits;
    std::function<void(std::size_t)> on_wait;
    std::function<void()> on_terminated_wait;
};

// A stand-in for Velmora that Ostrel ends: a real process ("sleep.exe" on the simulated desktop,
// or the name of the copy of sleep given).
class StandIn {
public:
    explicit StandIn(const fs::path& folder, const fs::path& program = "/bin/sleep")
        : process_(program, folder, {}, {"600"}) {
        // Until its exec the child still shows the test's own executable.
        const std::string name = program.filename().string() + ".exe";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            try {
                if (platform::sim::simulated_executable_name(pid()) == name) return;
            } catch (const platform::ProcessError&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        throw std::runtime_error("the stand-in did not start");
    }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(process_.pid()); }
    // The exit status once it has ended (killed: 128 + 9).
    std::optional<int> wait(std::chrono::milliseconds timeout) { return process_.wait(timeout); }

private:
    platform::sim::ChildProcess process_;
};

class OstrelTest : public ::testing::Test {
protected:
    OstrelTest() {
        fs::create_directories(work);
        fs::create_directories(update);
        // Ostrel waits after each termination; here the wait lasts until the process has gone.
        clock.on_terminated_wait = [this] {
            for (const auto& pid : details("terminate"))
                wait_until_gone(static_cast<std::uint32_t>(std::stoul(pid)));
        };
    }

    void wait_until_gone(std::uint32_t pid) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            try {
                if (!sim.platform().processes.open(pid)->is_running()) return;
            } catch (const platform::ProcessError&) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~OstrelTest() override { velmora::log::close(); }

    std::vector<std::string> arguments(const std::string& answer = "y") { return arguments(velmora, answer); }
    std::vector<std::string> arguments(const StandIn& process, const std::string& answer = "y") {
        return {R"(C:\Apps\Tool\ostrel.exe)", std::to_string(process.pid()), update.string(), work.string(),
                answer};
    }
    // Empty folders and no events, for the next case of a table.
    void start_afresh() {
        fs::remove_all(work);
        fs::remove_all(update);
        fs::create_directories(work);
        fs::create_directories(update);
        sim.clear_events();
        clock.waits.clear();
    }
    // In the working folder, as the real Ostrel runs: the interpreter reads the script there.
    int run(const std::vector<std::string>& argument_list) {
        const velmora::testing::InFolder in(work);
        const Facilities system{sim, sim, clock, sim, sim.platform().processes};
        const int status = run_installer(system, argument_list, work);
        velmora::log::close();
        return status;
    }
    int run() { return run(arguments()); }

    std::string log() const { return read_file(work / "Ostrel.log"); }
    std::vector<std::string> log_lines_starting(const std::string& prefix) const {
        std::vector<std::string> found;
        std::istringstream in(log());
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    std::vector<std::string> details(const std::string& kind) const {
        std::vector<std::string> found;
        for (const auto& e : sim.events_of(kind)) found.push_back(e.detail);
        return found;
    }
    bool velmora_ended() { return velmora.wait(std::chrono::seconds(20)).has_value(); }
    bool velmora_runs() { return !velmora.wait(std::chrono::milliseconds(0)).has_value(); }

    // Every path below a folder, relative, folders with a trailing "/", links not followed.
    static std::set<std::string> tree(const fs::path& folder) {
        std::set<std::string> found;
        if (!fs::exists(fs::symlink_status(folder))) return found;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
             ++it) {
            const std::string relative = fs::relative(it->path(), folder).generic_string();
            const bool folder_entry = it->is_directory() && !it->is_symlink();
            found.insert(relative + (folder_entry ? "/" : ""));
        }
        return found;
    }

    // The script as Ostrel should write it here, with Velmora's stand-in as the program.
    std::string expected_script(const std::string& answer = "y") const {
        const std::string tmp = work.string() + "\\tmp";
        std::string script = "\r\n@echo off\r\ntimeout 1\r\ntaskkill /t /f /PID " +
                             std::to_string(sim.process_id()) + "\r\nrobocopy \"" + tmp + "\" \"" +
                             work.string() + "\" /MOVE /E\r\n\t\t\t\r\n";
        if (answer == "y") script += "start /max \"\" \"sleep.exe\"\r\n";
        return script + "rmdir \"" + tmp + "\"\r\nexit\r\n\t\t\t";
    }

    // The last box of a run that failed after Velmora was ended, and the line that starts the
    // stand-in again.
    static std::string failure_box(const std::string& more = "") {
        return "Update failed|The update could not be installed. " + more +
               "Read the 'Ostrel.log' file for more information|0x10";
    }
    static constexpr const char* start_again = R"(start /max "" "sleep.exe")";

    velmora::testing::TempDir root;
    const fs::path work = root / "install";
    const fs::path update = root / "update";
    const fs::path tmp = work / "tmp";
    mutable platform::sim::SimDesktop sim;
    RecordingClock clock;
    StandIn velmora{root.path()};
};

}  // namespace ostrel::testing
