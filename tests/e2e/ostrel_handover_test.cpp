// The real programs on the simulated desktop: the hand-over's "start" line, run through the
// simulated command interpreter, starts the real ostrel, which ends that Velmora, installs the
// update and starts its script.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/sim/sim_desktop.h"
#include "tests/support/started_program.h"
#include "tests/support/velmora_run.h"
#include "tests/support/zip_writer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::InFolder;
using testing::Installation;
using testing::read_file;
using testing::TempDir;
using testing::VelmoraRun;
using Started = testing::StartedProgram;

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
    interpreter.set_starting_programs(true);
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
    interpreter.set_starting_programs(true);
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

// The box that a failing Ostrel shows, as its control socket lists it once it is open.
std::string wait_for_box(const fs::path& socket) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        try {
            const std::string boxes = platform::sim::send_control_command(socket, "boxes");
            if (!boxes.empty()) return boxes;
        } catch (const std::exception&) {
            // not listening yet
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
}

std::size_t count_lines(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = text.find(line + "\n"); at != std::string::npos;
         at = text.find(line + "\n", at + 1))
        if (at == 0 || text[at - 1] == '\n') ++count;
    return count;
}

// A download that is no archive reaches Ostrel after it has ended Velmora: the user is told in a
// box, and the installed Velmora, untouched, is started again through Ostrel's interpreter by the
// name of the program it ended.
TEST(OstrelHandOver, ArchiveThatFailsGivesTheBoxAndStartsTheInstalledVelmoraAgain) {
    Installation install;
    VelmoraRun velmora(install);
    ASSERT_TRUE(velmora.wait_for("speech: sapi: Velmora is ready!"));
    TempDir temp;
    const fs::path update = temp / "temp-TW";
    fs::create_directories(update);
    testing::write_file(update / "velmora_app", "<html><body>Sign in to the network</body></html>");
    const std::string configuration = read_file(install / "velmora.config.json");
    const std::string ca = read_file(install / "ca.pem");

    platform::sim::SimDesktop interpreter;
    interpreter.set_starting_programs(true);
    interpreter.set_variable("VELMORA_SIM_CONTROL", (install / "velmora.sock").string());
    interpreter.set_variable("VELMORA_SIM_EVENT_LOG", (install / "velmora.events").string());
    interpreter.set_variable("VELMORA_SIM_LOCK_DIR", (install / "locks").string());
    const std::string folder = install.path().string();
    {
        InFolder in(install.path());
        interpreter.run("start \"\" \"" + folder + "\\ostrel.exe\" " + std::to_string(velmora.pid()) + " \"" +
                        update.string() + "\" \"" + folder + "\" y");
    }
    Started ostrel(interpreter);
    EXPECT_EQ(velmora.wait(std::chrono::seconds(30)), 128 + SIGKILL);

    EXPECT_EQ(
        wait_for_box(install / "ostrel.sock"),
        "Update failed|The update could not be installed. Read the 'Ostrel.log' file for more information\n");
    platform::sim::send_control_command(install / "ostrel.sock", "answer 1");
    ASSERT_TRUE(ostrel.wait_for_end());

    const std::string events = read_file(install / "ostrel.events");
    EXPECT_NE(events.find("command: start /max \"\" \"velmora.exe\"\n"), std::string::npos) << events;
    const auto started = events.find("process-start: ");
    ASSERT_NE(started, std::string::npos) << events;
    Started again(interpreter.platform().processes,
                  static_cast<std::uint32_t>(std::stoul(events.substr(started + 15))));
    // The new Velmora's events go to the file of the first one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count_lines(read_file(install / "velmora.events"), "speech: sapi: Velmora is ready!") < 2 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(count_lines(read_file(install / "velmora.events"), "speech: sapi: Velmora is ready!"), 2u);
    const std::string log = install.log();
    std::size_t starts = 0;
    for (auto at = log.find("INFO: Initializing. "); at != std::string::npos;
         at = log.find("INFO: Initializing. ", at + 1))
        ++starts;
    EXPECT_EQ(starts, 2u) << log;

    EXPECT_EQ(read_file(install / "velmora.config.json"), configuration);
    EXPECT_EQ(read_file(install / "ca.pem"), ca);
    EXPECT_FALSE(fs::exists(install / "_updater.bat"));
    EXPECT_TRUE(fs::exists(update / "velmora_app"));
    EXPECT_NE(read_file(install / "Ostrel.log").find("as a ZIP archive: Not a zip archive. "),
              std::string::npos);
}

}  // namespace
}  // namespace velmora
