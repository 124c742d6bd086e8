// One run of the update installer in-process: ending Velmora, extraction with its tries, the
// boxes, the script and the guard's ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/installer/ostrel_fixture.h"

namespace ostrel::testing {
namespace {

const std::string box_prefix = "Error extracting|";

TEST_F(OstrelTest, NoArgumentLogsOnlyTheArgumentListAndTouchesNothing) {
    ZipWriter().file("a.txt", "new").write(update / "velmora_app");
    EXPECT_EQ(run({R"(C:\Apps\ostrel.exe)"}), 0);
    const std::string log = this->log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(log.rfind(R"(INFO: ['C:\\Apps\\ostrel.exe']. )", 0), 0u) << log;
    EXPECT_TRUE(velmora_runs());
    EXPECT_TRUE(fs::exists(update / "velmora_app"));
    EXPECT_TRUE(sim.events().empty());
}

TEST_F(OstrelTest, OnlyThePidGivenIsLoggedByTheGuardAndVelmoraKeepsRunning) {
    EXPECT_EQ(run({"ostrel.exe", std::to_string(velmora.pid())}), 0);
    const auto errors = log_lines_starting("ERROR: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(
                  "ERROR: Error while running the program: argument 2 (the update folder) is missing. ", 0),
              0u);
    EXPECT_NE(log().find("Traceback"), std::string::npos);
    EXPECT_TRUE(velmora_runs());
}

TEST_F(OstrelTest, EndedProcessStopsTheRunBeforeAnythingIsExtracted) {
    ZipWriter().file("a.txt", "new").write(update / "velmora_app");
    auto list = arguments();
    list[1] = "4194305";  // above every Linux process id
    run(list);
    const auto errors =
        log_lines_starting("ERROR: Error while running the program: no process with id 4194305. ");
    EXPECT_EQ(errors.size(), 1u) << log();
    EXPECT_TRUE(fs::exists(update / "velmora_app"));
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_FALSE(fs::exists(work / "_updater.bat"));
}

TEST_F(OstrelTest, EndsVelmoraExtractsDeletesTheArchiveAndWritesAndStartsTheScript) {
    ZipWriter()
        .folder("empty/")
        .folder("sub/")
        .file("sub/deeper/b.txt", "bee")
        .file("a.txt", "old")
        .file("./a.txt", "replaced")  // lands on a.txt as well, later
        .file(R"(win\style.txt)", "backslashes")
        .write(update / "velmora_app");
    write_file(update / ".hidden", "not an archive");

    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(velmora_ended());
    EXPECT_EQ(details("terminate"), std::vector<std::string>{std::to_string(velmora.pid())});
    EXPECT_EQ(tree(tmp), (std::set<std::string>{"a.txt", "empty/", "sub/", "sub/deeper/", "sub/deeper/b.txt",
                                                "win/", "win/style.txt"}));
    EXPECT_EQ(read_file(tmp / "a.txt"), "replaced");
    EXPECT_EQ(read_file(tmp / "sub/deeper/b.txt"), "bee");
    EXPECT_FALSE(fs::exists(update / "velmora_app"));
    EXPECT_TRUE(fs::exists(update / ".hidden"));  // names beginning with a full stop are skipped

    EXPECT_EQ(read_file(work / "_updater.bat"), expected_script());
    EXPECT_EQ(details("command"), std::vector<std::string>{"start /max _updater.bat"});
    EXPECT_TRUE(details("box").empty());
    EXPECT_EQ(log_lines_starting("INFO: Processing " + (update / "velmora_app").string() + ". ").size(), 1u)
        << log();
    EXPECT_TRUE(log_lines_starting("ERROR").empty()) << log();
    // The argument list is the first record, the paths' separators as given.
    EXPECT_EQ(log().rfind("INFO: ['C:\\\\Apps\\\\Tool\\\\ostrel.exe', '" + std::to_string(velmora.pid()) +
                              "', '" + update.string() + "', '" + work.string() + "', 'y']. ",
                          0),
              0u)
        << log();
    // The wait after the termination came before anything else was asked to wait.
    ASSERT_FALSE(clock.waits.empty());
    EXPECT_EQ(clock.waits[0], 0.5);
}

TEST_F(OstrelTest, AnswerOtherThanYWritesTheScriptWithoutTheStartLine) {
    ZipWriter().file("a.txt", "x").write(update / "velmora_app");
    run(arguments("yes"));
    EXPECT_EQ(read_file(work / "_updater.bat"), expected_script("yes"));
}

TEST_F(OstrelTest, MemberFailingOnceThenSucceedingGivesItsBoxTheFailureBoxAndNoScript) {
    // The folder member takes the place the file member needs; it is gone by the second try.
    ZipWriter().folder("a.txt/").file("a.txt", "content").write(update / "velmora_app");
    const std::size_t waits_before = 1;  // the one after the termination
    clock.on_wait = [&](std::size_t count) {
        if (count == waits_before + 1) fs::remove(tmp / "a.txt");
    };
    run();
    EXPECT_EQ(read_file(tmp / "a.txt"), "content");
    const auto boxes = details("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind(box_prefix, 0), 0u);
    EXPECT_EQ(boxes[0].substr(boxes[0].size() - 5), "|0x40");
    EXPECT_EQ(boxes[1], failure_box());
    EXPECT_EQ(log_lines_starting("ERROR: Error while attempting to extract file: ").size(), 1u);
    EXPECT_FALSE(fs::exists(work / "_updater.bat"));
    EXPECT_EQ(details("command"), std::vector<std::string>{start_again});
    EXPECT_FALSE(fs::exists(update / "velmora_app"));
    EXPECT_EQ(clock.waits, (std::vector<double>{0.5, 0.5, 0.5}));
}

TEST_F(OstrelTest, DamagedMemberFailsThreeTimesWithThreeErrorBoxesAndRecordsOthersStillExtracted) {
    ZipWriter()
        .file("good1.txt", "first")
        .file("bad.bin", "DAMAGED-MEMBER-CONTENT", true)
        .file("good2.txt", "after")
        .write(update / "velmora_app");
    velmora::testing::damage_member_content(update / "velmora_app", "DAMAGED-MEMBER-CONTENT");
    run();
    const auto boxes = details("box");
    ASSERT_EQ(boxes.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].rfind(box_prefix + "cannot read member 'bad.bin': ", 0), 0u) << boxes[i];
        EXPECT_EQ(boxes[i].substr(boxes[i].size() - 5), "|0x40");
    }
    EXPECT_EQ(boxes[3], failure_box());
    const auto records =
        log_lines_starting("ERROR: Error while attempting to extract file: cannot read member 'bad.bin'");
    EXPECT_EQ(records.size(), 3u) << log();
    EXPECT_EQ(tree(tmp), (std::set<std::string>{"good1.txt", "good2.txt"}));  // no half-written file
    EXPECT_FALSE(fs::exists(update / "velmora_app"));
    EXPECT_FALSE(fs::exists(work / "_updater.bat"));
    // One wait after the termination, then two after each failed try.
    EXPECT_EQ(clock.waits, std::vector<double>(7, 0.5));
}

TEST_F(OstrelTest, HostileMemberNamesWriteNothingOutsideTmp) {
    const auto outside_before = tree(root.path());
    ZipWriter()
        .file(
            "../"
            "../evil.txt",
            "1")
        .file("/abs.txt", "2")
        .file(R"(C:\drive.txt)", "3")
        .file(R"(\\server\share\unc.txt)", "4")
        .file(R"(..\..\back.txt)", "5")
        .file("a.txt:evil", "6")
        .file("CON", "7")
        .file("NUL.txt", "8")
        .file("sub/aux.c", "9")
        .symlink("link", "/etc/passwd")
        .symlink("sub/up",
                 "../"
                 "../..")
        .folder("../")
        .write(update / "velmora_app");
    run();

    EXPECT_EQ(tree(tmp), (std::set<std::string>{"evil.txt", "abs.txt", "drive.txt", "unc.txt", "back.txt"}));
    auto after = tree(root.path());
    for (const auto& entry : tree(tmp)) after.erase("install/tmp/" + entry);
    after.erase("install/tmp/");
    after.erase("install/Ostrel.log");
    after.erase("update/velmora_app");
    auto expected = outside_before;
    expected.erase("update/velmora_app");
    EXPECT_EQ(after, expected);

    // Seven refused members, one try each, no waits beyond the one after the termination.
    const auto boxes = details("box");
    EXPECT_EQ(boxes.size(), 8u);
    const auto count = [&](const std::string& text) {
        return std::count_if(boxes.begin(), boxes.end(),
                             [&](const std::string& b) { return b.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("alternate data stream"), 1);
    EXPECT_EQ(count("reserved device name"), 3);
    EXPECT_EQ(count("symbolic link"), 2);
    EXPECT_EQ(count("refused member '../': nothing is left"), 1);
    EXPECT_EQ(boxes.back(), failure_box());
    EXPECT_EQ(clock.waits, std::vector<double>{0.5});
    EXPECT_FALSE(fs::exists(work / "_updater.bat"));
}

TEST_F(OstrelTest, EntryThatIsNoArchiveEndsTheRunThereEntriesBeforeItDone) {
    ZipWriter().file("one.txt", "1").write(update / "first.zip");
    ZipWriter().file("two.txt", "2").write(update / "second.zip");
    fs::create_directories(update / "a-folder");
    write_file(update / "notes.txt", "plain text, no archive");
    write_file(update / "empty.zip", "");
    // The file system's own order decides which entries come before the first bad one.
    std::vector<std::string> order;
    for (const auto& entry : fs::directory_iterator(update))
        order.push_back(entry.path().filename().string());
    const auto bad = std::find_if(order.begin(), order.end(), [](const std::string& name) {
        return name == "a-folder" || name == "notes.txt" || name == "empty.zip";
    });
    ASSERT_NE(bad, order.end());

    run();
    const auto guard = log_lines_starting("ERROR: Error while running the program: cannot open " +
                                          (update / *bad).string() + " as a ZIP archive: ");
    EXPECT_EQ(guard.size(), 1u) << log();
    for (auto it = order.begin(); it != order.end(); ++it) {
        const bool archive = *it == "first.zip" || *it == "second.zip";
        const bool before = it < bad;
        if (!archive) {
            EXPECT_TRUE(fs::exists(update / *it)) << *it;
            continue;
        }
        const std::string member = *it == "first.zip" ? "one.txt" : "two.txt";
        EXPECT_EQ(fs::exists(update / *it), !before) << *it;
        EXPECT_EQ(fs::exists(tmp / member), before) << *it;
    }
    EXPECT_EQ(details("box"), std::vector<std::string>{failure_box()});
    EXPECT_FALSE(fs::exists(work / "_updater.bat"));
    EXPECT_TRUE(velmora_ended());
}

TEST_F(OstrelTest, EmptyOrMissingUpdateFolderStillWritesAndStartsTheScript) {
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        if (missing) fs::remove(update);
        fs::remove(work / "_updater.bat");
        sim.clear_events();
        StandIn other(root.path());
        auto list = arguments();
        list[1] = std::to_string(other.pid());
        run(list);
        EXPECT_TRUE(other.wait(std::chrono::seconds(20)).has_value());
        EXPECT_EQ(read_file(work / "_updater.bat"), expected_script());
        EXPECT_EQ(details("command"), std::vector<std::string>{"start /max _updater.bat"});
        EXPECT_TRUE(log_lines_starting("ERROR").empty()) << log();
    }
}

TEST_F(OstrelTest, LeftoverTmpIsEmptiedWithoutFollowingLinksOutOfIt) {
    const fs::path outside = root / "outside";
    fs::create_directories(outside / "keep");
    write_file(outside / "keep/precious.txt", "mine");
    fs::create_directories(tmp / "old/deeper");
    write_file(tmp / "old/deeper/stale.txt", "stale");
    write_file(tmp / "stale.txt", "stale");
    fs::create_directory_symlink(outside / "keep", tmp / "old/into-outside");
    fs::create_symlink(outside / "keep/precious.txt", tmp / "file-link");
    fs::create_symlink(root / "nowhere", tmp / "dangling");
    ZipWriter().file("new.txt", "new").write(update / "velmora_app");

    run();
    EXPECT_EQ(tree(tmp), std::set<std::string>{"new.txt"});
    EXPECT_EQ(read_file(outside / "keep/precious.txt"), "mine");
    EXPECT_EQ(read_file(work / "_updater.bat"), expected_script());
}

TEST_F(OstrelTest, TmpThatIsALinkIsRefusedAndWhatItPointsToIsLeftAlone) {
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    write_file(outside / "precious.txt", "mine");
    fs::create_directory_symlink(outside, tmp);
    ZipWriter().file("new.txt", "new").write(update / "velmora_app");

    run();
    EXPECT_EQ(log_lines_starting("ERROR: Error while running the program: the extraction folder " +
                                 tmp.string() + " is a link; it is not used. ")
                  .size(),
              1u)
        << log();
    EXPECT_EQ(tree(outside), std::set<std::string>{"precious.txt"});
    EXPECT_TRUE(fs::exists(update / "velmora_app"));
    EXPECT_FALSE(fs::exists(work / "_updater.bat"));
}

TEST_F(OstrelTest, UnquotableInstallationFolderIsRefusedWithAnErrorRecordAndNoScript) {
    auto list = arguments();
    list[3] = "C:\\Apps\" & del /q C:\\x & \"";
    run(list);
    const auto errors = log_lines_starting(
        "ERROR: Error while running the program: refused to write the batch script: "
        "the installation folder ");
    EXPECT_EQ(errors.size(), 1u) << log();
    EXPECT_FALSE(fs::exists(work / "_updater.bat"));
    // Only the line that starts Velmora again: no script is started.
    EXPECT_EQ(details("command"), std::vector<std::string>{start_again});
}

// The interpreter reads a batch file in the OEM code page (here 437, while the ANSI one is ISO
// 8859-1): the script is written in it, so that the folder it reads is the folder named. A name
// it cannot hold, even one the ANSI code page holds, is refused: the update fails after Velmora
// was ended, so the user is told and gets the untouched Velmora back.
TEST_F(OstrelTest, ScriptIsWrittenInTheCodePageTheInterpreterReadsOrNotAtAll) {
    struct Case {
        std::string install_dir;
        std::string bytes;  // the installation folder as the script holds it; empty: refused
    };
    const Case cases[] = {
        {"C:\\Caf\xC3\xA9", "C:\\Caf\x82"},
        {"C:\\\xC3\x84rger \xC2\xBD", "C:\\\x8Erger \xAB"},  // "Ärger ½"
        {"C:\\\xC3\x98re", ""},                              // "Øre": in ISO 8859-1, not in code page 437
        {"C:\\Euro\xE2\x82\xAC", ""},
        {"C:\\\xE6\x97\xA5\xE6\x9C\xAC", ""},  // "日本"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.install_dir);
        start_afresh();
        StandIn other(root.path());
        ZipWriter().file("new.txt", "new").write(update / "velmora_app");
        auto list = arguments(other);
        list[3] = c.install_dir;
        run(list);
        EXPECT_TRUE(other.wait(std::chrono::seconds(20)).has_value());
        if (!c.bytes.empty()) {
            EXPECT_NE(read_file(work / "_updater.bat").find(" \"" + c.bytes + "\" /MOVE /E\r\n"),
                      std::string::npos);
            // As the interpreter reads it: the folder that was named.
            const auto lines = details("batch-line");
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                "robocopy \"" + work.string() + "\\tmp\" \"" + c.install_dir + "\" /MOVE /E"),
                      lines.end())
                << ::testing::PrintToString(lines);
            EXPECT_TRUE(log_lines_starting("ERROR").empty()) << log();
            continue;
        }
        EXPECT_EQ(
            log_lines_starting("ERROR: Error while running the program: refused to write the batch script: "
                               "it names a folder or program that the command interpreter cannot read: "
                               "the text holds a character that the system's OEM code page lacks. ")
                .size(),
            1u)
            << log();
        EXPECT_FALSE(fs::exists(work / "_updater.bat"));
        EXPECT_EQ(details("box"), std::vector<std::string>{failure_box()});
        EXPECT_EQ(details("command"), std::vector<std::string>{start_again});
        EXPECT_EQ(tree(tmp), std::set<std::string>{"new.txt"});
    }
}

TEST(ProcessExists, FindsTheFirstProcessWhoseNameContainsTheTextIgnoringCase) {
    // A name no other process has: tests run side by side under names of their own.
    velmora::testing::TempDir folder;
    const std::string name = "Probe" + std::to_string(::getpid()) + "Sleeper";
    fs::copy_file("/bin/sleep", folder / name);
    fs::permissions(folder / name, fs::perms::owner_exec, fs::perm_options::add);
    StandIn probe(folder.path(), folder / name);

    platform::sim::SimDesktop sim;
    auto& processes = sim.platform().processes;
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(process_exists(processes, upper.substr(2, upper.size() - 4)), probe.pid());
    EXPECT_EQ(process_exists(processes, "no-such-program-here.exe"), -1);
}

}  // namespace
}  // namespace ostrel::testing
