// The simulated desktop's processes (real ones), its command interpreter's reading of "start"
// lines and batch files, and its two code pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/sim/child_process.h"
#include "platform/sim/oem_code_page.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/windows_command_line.h"
#include "tests/support/started_program.h"
#include "tests/support/temp_dir.h"

namespace platform::sim {
namespace {

TEST(WindowsCommandLine, ArgumentsSplitAsTheCRuntimeSplitsThem) {
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {R"(4242 "C:\Temp/temp-TW" "C:\Apps\Tool" y)",
         {"4242", R"(C:\Temp/temp-TW)", R"(C:\Apps\Tool)", "y"}},
        // A folder at a drive's root written with its backslash doubled arrives as C:\.
        {R"(4242 "C:\Temp" "C:\\" y)", {"4242", R"(C:\Temp)", R"(C:\)", "y"}},
        // Written with one backslash, the quote is escaped and the rest runs together.
        {R"(4242 "C:\" y)", {"4242", R"(C:" y)"}},
        {R"(a\\\"b c\\d "e f"g)", {R"(a\"b)", R"(c\\d)", "e fg"}},
        {R"("a""b" "" x)", {R"(a"b)", "", "x"}},
        {"  \tspaced\t  out  ", {"spaced", "out"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_windows_arguments(c.text), c.arguments) << c.text;
}

TEST(WindowsCommandLine, StartLinesGiveTitleSwitchesProgramAndTheRest) {
    const auto handover =
        parse_start_command(R"(start "" "C:\Program Files\V\ostrel.exe" 42 "C:\T" "C:\\" y)");
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->title, "");
    EXPECT_TRUE(handover->switches.empty());
    EXPECT_EQ(handover->program, R"(C:\Program Files\V\ostrel.exe)");
    EXPECT_EQ(handover->arguments, R"(42 "C:\T" "C:\\" y)");

    const auto script = parse_start_command("start /max _updater.bat");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->switches, std::vector<std::string>{"/max"});
    EXPECT_EQ(script->program, "_updater.bat");
    EXPECT_EQ(script->arguments, "");

    // The script's own start line: the title after the switch, then the program.
    const auto restart = parse_start_command(R"(start /max "" "velmora.exe")");
    ASSERT_TRUE(restart);
    EXPECT_EQ(restart->title, "");
    EXPECT_EQ(restart->switches, std::vector<std::string>{"/max"});
    EXPECT_EQ(restart->program, "velmora.exe");
    EXPECT_EQ(restart->arguments, "");

    EXPECT_FALSE(parse_start_command("startx ostrel.exe"));
    EXPECT_FALSE(parse_start_command("echo start"));
    EXPECT_FALSE(parse_start_command("start /max"));
}

TEST(SimProcesses, RealProcessIsOpenedNamedEndedAndRecorded) {
    SimDesktop sim;
    auto& processes = sim.platform().processes;
    ChildProcess child("/bin/sleep", "/", {}, {"600"});
    const auto pid = static_cast<std::uint32_t>(child.pid());
    const auto process = processes.open(pid);
    EXPECT_EQ(process->id(), pid);
    EXPECT_TRUE(process->is_running());
    // Seen as Windows shows it, once the child has become sleep.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (process->executable_name() != "sleep.exe" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(process->executable_name(), "sleep.exe");
    const auto listed = processes.running_processes();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const RunningProcess& p) {
        return p.id == pid && p.executable_name == "sleep.exe";
    }));

    process->terminate();
    EXPECT_EQ(child.wait(), 128 + 9);
    EXPECT_FALSE(process->is_running());
    EXPECT_NO_THROW(process->terminate());  // already ended: left alone
    ASSERT_EQ(sim.events_of("terminate").size(), 1u);
    EXPECT_EQ(sim.events_of("terminate")[0].detail, std::to_string(pid));
    EXPECT_THROW(processes.open(pid), ProcessError);
    EXPECT_THROW(processes.open(0), ProcessError);

    const auto own = processes.own_arguments();
    ASSERT_FALSE(own.empty());
    EXPECT_NE(own[0].find("velmora_tests"), std::string::npos);
}

// The ANSI code page (ISO 8859-1) and the OEM one (437) disagree above 0x7F, as on a Western
// Windows: "é" is E9 in the one and 82 in the other.
TEST(SimEnvironment, AnsiAndOemCodePagesDisagreeAndTheOemOneRefusesWhatItLacks) {
    SimDesktop sim;
    EXPECT_EQ(sim.ansi_to_utf8("caf\xE9 \xFF"), "caf\xC3\xA9 \xC3\xBF");
    EXPECT_EQ(sim.utf8_to_oem("caf\xC3\xA9 \xC3\xBF\r\n"), "caf\x82 \x98\r\n");
    EXPECT_EQ(oem_to_utf8("caf\xE9"), "caf\xCE\x98");  // an ANSI "é" read as OEM: "cafΘ"
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
    EXPECT_EQ(sim.utf8_to_oem(oem_to_utf8(every_byte)), every_byte);
    for (const char* lacking : {"\xC3\x98",      // "Ø", which ISO 8859-1 holds
                                "\xE2\x82\xAC",  // euro sign
                                "\xEF\xBC\x85",  // fullwidth percent: no look-alike
                                "\xE6\x97\xA5",  // "日"
                                "\xC3"}) {       // cut off
        SCOPED_TRACE(lacking);
        EXPECT_THROW(sim.utf8_to_oem(std::string("x") + lacking), std::runtime_error);
    }
}

// Unless asked, the simulated interpreter starts none of the build's programs: a test's hand-over
// must not let a real Ostrel end whatever process holds the id it names.
TEST(SimInterpreter, StartsTheBuildsProgramsOnlyWhenAsked) {
    SimDesktop sim;
    EXPECT_EQ(sim.run(R"(start "" "C:\Apps\ostrel.exe" 4242 "C:\Temp/temp-TW" "C:\Apps" y)"), 0);
    EXPECT_EQ(sim.events_of("command").size(), 1u);
    EXPECT_TRUE(sim.events_of("process-start").empty());
}

// A "start" of a batch file: its lines as the interpreter reads them, in the OEM code page; the
// program it names is not run.
TEST(SimInterpreter, ReadsABatchFileInTheOemCodePage) {
    velmora::testing::TempDir folder;
    velmora::testing::write_file(folder / "_updater.bat",
                                 "\r\n@echo off\r\nmkdir \"caf\x82\"\r\nmkdir \"caf\xE9\"\r\n\t");
    SimDesktop sim;
    sim.set_starting_programs(true);
    {
        velmora::testing::InFolder in(folder.path());
        EXPECT_EQ(sim.run("start /max _updater.bat"), 0);
    }
    std::vector<std::string> lines;
    for (const auto& e : sim.events_of("batch-line")) lines.push_back(e.detail);
    EXPECT_EQ(lines, (std::vector<std::string>{"", "@echo off", "mkdir \"caf\xC3\xA9\"",
                                               "mkdir \"caf\xCE\x98\"", "\t"}));
    EXPECT_TRUE(sim.events_of("process-start").empty());
}

}  // namespace
}  // namespace platform::sim
