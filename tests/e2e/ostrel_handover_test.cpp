// The real programs on the simulated desktop: the hand-over's "start" line, run through the
// simulated command interpreter, starts the real ostrel, which ends that Velmora, installs the
// update and starts its script.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/sim/sim_desktop.h"
#include "tests/support/velmora_run.h"
#include "tests/support/zip_writer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::Installation;
using testing::read_file;
using testing::TempDir;
using testing::VelmoraRun;

// The interpreter runs in the current working folder, which the launched program inherits.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(before_); }

private:
    fs::path before_;
};

// The Ostrel that the interpreter started: not the test's child, so it is watched through /proc,
// and ended when the test is over.
class Started {
public:
    Started(platform::sim::SimDesktop& sim) : processes_(sim.platform().processes) {
        const auto started = sim.events_of("process-start");
        if (started.size() != 1) throw std::runtime_error("no program was started");
        pid_ = static_cast<std::uint32_t>(std::stoul(started[0].detail));
    }
    ~Started() {
        try {
            processes_.open(pid_)->terminate();
        } catch (const std::exception&) {
        }
    }
    std::uint32_t pid() const { return pid_; }
    bool wait_for_end() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            try {
                if (!processes_.open(pid_)->is_running()) return true;
            } catch (const platform::ProcessError&) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    platform::Processes& processes_;
    std::uint32_t pid_ = 0;
};

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(OstrelHandOver, StartLineLaunchesOstrelWhichEndsVelmoraInstallsAndStartsTheScript) {
    Installation install;
    VelmoraRun velmora(install);
    ASSERT_TRUE(velmora.wait_for("speech: sapi: Velmora is ready!"));
    TempDir temp;
    const fs::path update = temp / "temp-TW";
    fs::create_directories(update);
    testing::ZipWriter()
        .file("velmora.config.json", "{}")
        .file("sounds/new.wav", "RIFF")
        .folder("empty/")
        .write(update / "velmora_app");

    // The line Velmora's hand-over gives its interpreter, with the environment Velmora has.
    platform::sim::SimDesktop interpreter;
    interpreter.set_variable("VELMORA_SIM_CONTROL", (install / "velmora.sock").string());
    interpreter.set_variable("VELMORA_SIM_EVENT_LOG", (install / "velmora.events").string());
    const std::string folder = install.path().string();
    const std::string line = "start \"\" \"" + folder + "\\ostrel.exe\" " + std::to_string(velmora.pid()) +
                             " \"" + update.string() + "\" \"" + folder + "\" y";
    {
        InFolder in(install.path());
        interpreter.run(line);
    }
    Started ostrel(interpreter);

    EXPECT_EQ(velmora.wait(std::chrono::seconds(30)), 128 + SIGKILL);
    ASSERT_TRUE(ostrel.wait_for_end());
    EXPECT_EQ(read_file(install / "tmp/velmora.config.json"), "{}");
    EXPECT_EQ(read_file(install / "tmp/sounds/new.wav"), "RIFF");
    EXPECT_TRUE(fs::is_directory(install / "tmp/empty"));
    EXPECT_FALSE(fs::exists(update / "velmora_app"));

    const std::string tmp = folder + "\\tmp";
    EXPECT_EQ(read_file(install / "_updater.bat"),
              "\r\n@echo off\r\ntimeout 1\r\ntaskkill /t /f /PID " + std::to_string(ostrel.pid()) +
                  "\r\nrobocopy \"" + tmp + "\" \"" + folder +
                  "\" /MOVE /E\r\n\t\t\t\r\nstart /max \"\" \"velmora.exe\"\r\nrmdir \"" + tmp +
                  "\"\r\nexit\r\n\t\t\t");
    // Ostrel's events go to a file of its own beside Velmora's.
    const std::string events = read_file(install / "ostrel.events");
    EXPECT_NE(events.find("terminate: " + std::to_string(velmora.pid()) + "\n"), std::string::npos) << events;
    EXPECT_NE(events.find("command: start /max _updater.bat\n"), std::string::npos) << events;
    EXPECT_EQ(first_line(read_file(install / "Ostrel.log"))
                  .rfind("INFO: ['" + folder + "\\\\ostrel.exe', '" + std::to_string(velmora.pid()) + "', '" +
                             update.string() + "', '" + folder + "', 'y']. ",
                         0),
              0u)
        << read_file(install / "Ostrel.log");
}

TEST(OstrelHandOver, DriveRootFolderWithItsBackslashDoubledReachesOstrelAsTheRoot) {
    TempDir work;
    platform::sim::SimDesktop interpreter;
    {
        InFolder in(work.path());
        // 4194305 is above every Linux process id: Ostrel logs its arguments and stops there.
        interpreter.run(R"(start "" "C:\\ostrel.exe" 4194305 "C:\Temp/temp-TW" "C:\\" y)");
    }
    Started ostrel(interpreter);
    ASSERT_TRUE(ostrel.wait_for_end());
    const std::string log = read_file(work / "Ostrel.log");
    EXPECT_EQ(first_line(log).rfind(
                  R"(INFO: ['C:\\\\ostrel.exe', '4194305', 'C:\\Temp/temp-TW', 'C:\\', 'y']. )", 0),
              0u)
        << log;
    EXPECT_NE(log.find("ERROR: Error while running the program: no process with id 4194305. "),
              std::string::npos);
}

}  // namespace
}  // namespace velmora
