// How a run that fails ends: before Velmora was ended it is only logged; after, the user is told
// in a box and the untouched Velmora is started again. Members refused for what they are fail
// once, without waits, and no more than eleven boxes are shown.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include "tests/installer/ostrel_fixture.h"
#include "tests/support/raw_zip.h"

namespace ostrel::testing {
namespace {

using velmora::testing::RawZip;

// The files of the installation with their contents, leaving out what Ostrel may write there:
// its log and "tmp".
std::map<std::string, std::string> installation_files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), folder).generic_string();
        if (relative == "Ostrel.log" || relative == "tmp" || relative.rfind("tmp/", 0) == 0) {
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        files[relative] = it->is_regular_file() && !it->is_symlink() ? read_file(it->path()) : "(not a file)";
    }
    return files;
}

// Sixteen central entries that all point at one member: a small file that would write its member
// sixteen times over, however large that member claims to be.
std::string overlapping_entries_archive() {
    RawZip zip;
    const auto payload = zip.local("payload.bin", std::string(4096, 'x'));
    for (int i = 0; i < 16; ++i) zip.central(payload);
    return zip.bytes();
}

TEST_F(OstrelTest, FailureAfterVelmoraWasEndedIsToldAndTheUntouchedVelmoraIsStartedAgain) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> prepare;
        const char* record;  // in an ERROR record of the log
        std::size_t error_boxes = 0;
        const char* answer = "y";
    };
    const fs::path archive = update / "velmora_app";
    const Case cases[] = {
        {"a file that is no ZIP",
         [&](auto&) { write_file(archive, "<html><body>Sign in to the network</body></html>"); },
         "as a ZIP archive: Not a zip archive"},
        {"an empty file", [&](auto&) { write_file(archive, ""); }, "the file is empty"},
        {"a folder", [&](auto&) { fs::create_directories(archive / "inner"); }, "as a ZIP archive"},
        {"entries that overlap", [&](auto&) { write_file(archive, overlapping_entries_archive()); },
         "overlap"},
        {"an entry claiming more than the archive holds",
         [&](auto&) {
             RawZip zip;
             auto entry = zip.local("big.bin", "small");
             entry.compressed = entry.size = 1u << 30;
             write_file(archive, zip.central(entry).bytes());
         },
         "claims more data than the archive holds"},
        {"\"tmp\" that is a link",
         [&](auto&) {
             ZipWriter().file("new.txt", "new").write(archive);
             fs::create_directories(root / "elsewhere");
             fs::create_directory_symlink(root / "elsewhere", tmp);
         },
         "is a link; it is not used"},
        {"\"tmp\" that is a file",
         [&](auto&) {
             ZipWriter().file("new.txt", "new").write(archive);
             write_file(tmp, "a file");
         },
         "is not a folder"},
        {"an installation folder the script cannot quote",
         [&](auto& list) {
             ZipWriter().file("new.txt", "new").write(archive);
             list[3] = "C:\\Apps\" & del /q C:\\x & \"";
         },
         "refused to write the batch script"},
        {"a name the interpreter's code page lacks",
         [&](auto& list) {
             ZipWriter().file("new.txt", "new").write(archive);
             list[3] = "C:\\\xE6\x97\xA5\xE6\x9C\xAC";  // "日本"
         },
         "OEM code page lacks"},
        {"a script that cannot be written",
         [&](auto&) {
             ZipWriter().file("new.txt", "new").write(archive);
             fs::create_directories(work / "_updater.bat");
         },
         "cannot replace"},
        {"a damaged member",
         [&](auto&) {
             ZipWriter()
                 .file("good.txt", "fine")
                 .file("bad.bin", "DAMAGED-MEMBER-CONTENT", true)
                 .write(archive);
             velmora::testing::damage_member_content(archive, "DAMAGED-MEMBER-CONTENT");
         },
         "Error while attempting to extract file: cannot read member 'bad.bin'", 3},
        {"the answer \"n\"", [&](auto&) { write_file(archive, "no archive"); }, "Not a zip archive", 0, "n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_afresh();
        write_file(work / "velmora.exe", "the installed program");
        write_file(work / "settings.json", "{}");
        fs::create_directories(work / "sounds");
        write_file(work / "sounds/start.wav", "RIFF");
        StandIn other(root.path());
        auto list = arguments(other, c.answer);
        c.prepare(list);
        const auto installed = installation_files(work);

        EXPECT_EQ(run(list), 0);
        EXPECT_TRUE(other.wait(std::chrono::seconds(20)).has_value()) << "Velmora was not ended";
        bool recorded = false;
        for (const auto& line : log_lines_starting("ERROR: "))
            recorded = recorded || line.find(c.record) != std::string::npos;
        EXPECT_TRUE(recorded) << log();
        const auto boxes = details("box");
        ASSERT_EQ(boxes.size(), c.error_boxes + 1) << ::testing::PrintToString(boxes);
        for (std::size_t i = 0; i < c.error_boxes; ++i) EXPECT_EQ(boxes[i].rfind("Error extracting|", 0), 0u);
        EXPECT_EQ(boxes.back(), failure_box());
        const auto expected_commands =
            c.answer == std::string("y") ? std::vector<std::string>{start_again} : std::vector<std::string>{};
        EXPECT_EQ(details("command"), expected_commands);
        EXPECT_EQ(installation_files(work), installed);
        EXPECT_EQ(log_lines_starting("INFO: Starting sleep.exe again. ").size(),
                  c.answer == std::string("y") ? 1u : 0u)
            << log();
    }
}

TEST_F(OstrelTest, FailureBeforeVelmoraWasEndedIsOnlyLoggedAndVelmoraRunsOn) {
    const std::pair<std::function<void(std::vector<std::string>&)>, const char*> cases[] = {
        {[](auto& list) { list.resize(2); }, "argument 2 (the update folder) is missing"},
        {[](auto& list) { list[1] = "12x"; }, "is not an integer"},
        {[](auto& list) { list[1] = "4194305"; }, "no process with id 4194305"},  // above every Linux pid
    };
    for (const auto& [prepare, record] : cases) {
        SCOPED_TRACE(record);
        start_afresh();
        ZipWriter().file("a.txt", "new").write(update / "velmora_app");
        auto list = arguments();
        prepare(list);
        run(list);
        const auto errors = log_lines_starting("ERROR: Error while running the program: ");
        ASSERT_EQ(errors.size(), 1u) << log();
        EXPECT_NE(errors[0].find(record), std::string::npos) << errors[0];
        EXPECT_TRUE(details("box").empty());
        EXPECT_TRUE(details("command").empty());
        EXPECT_TRUE(velmora_runs());
        EXPECT_TRUE(fs::exists(update / "velmora_app"));
        EXPECT_FALSE(fs::exists(tmp));
    }
}

TEST_F(OstrelTest, OverlappingEntriesAreRefusedBeforeAnythingIsExtracted) {
    write_file(update / "velmora_app", overlapping_entries_archive());
    run();
    EXPECT_EQ(log_lines_starting("ERROR: Error while running the program: ").size(), 1u) << log();
    EXPECT_NE(log().find(
                  "is not a consistent ZIP archive: the entries \"payload.bin\" and \"payload.bin\" overlap"),
              std::string::npos)
        << log();
    // Not one member was tried.
    EXPECT_TRUE(log_lines_starting("ERROR: Error while attempting to extract file").empty());
    EXPECT_TRUE(tree(tmp).empty());
}

// Members refused for their names or for a compression method the reader lacks: the same answer
// at every try, so one failure each and no waits; at most ten boxes of them, and the last box
// counts the rest.
TEST_F(OstrelTest, RefusedMembersFailOnceWithoutWaitsInAtMostElevenBoxes) {
    const std::pair<int, std::string> cases[] = {
        {1, ""},
        {10, ""},
        {11, "The 'Ostrel.log' file holds 1 more error than were shown. "},
        {40, "The 'Ostrel.log' file holds 30 more errors than were shown. "},
    };
    for (const auto& [count, more] : cases) {
        SCOPED_TRACE(count);
        start_afresh();
        RawZip zip;
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            const std::string kinds[] = {"con." + n + ".txt", "s" + n + ".txt:stream", "d" + n + "/aux.c",
                                         "odd" + n + ".bin"};
            names.push_back(kinds[i % 4]);
            // Method 97 is one no reader here decodes.
            zip.member(names.back(), "data", i % 4 == 3 ? 97 : 0);
        }
        write_file(update / "velmora_app", zip.bytes());
        StandIn other(root.path());
        run(arguments(other));

        EXPECT_EQ(clock.waits, std::vector<double>{0.5});  // the one after the termination
        EXPECT_EQ(log_lines_starting("ERROR: Error while attempting to extract file: refused member ").size(),
                  static_cast<std::size_t>(count))
            << log();
        const auto boxes = details("box");
        const std::size_t shown = std::min(count, 10);
        ASSERT_EQ(boxes.size(), shown + 1);
        for (std::size_t i = 0; i < shown; ++i)
            EXPECT_EQ(boxes[i].rfind("Error extracting|refused member '" + names[i] + "': ", 0), 0u)
                << boxes[i];
        EXPECT_EQ(boxes.back(), failure_box(more));
        EXPECT_EQ(details("command"), std::vector<std::string>{start_again});
        EXPECT_TRUE(tree(tmp).empty());
        EXPECT_FALSE(fs::exists(update / "velmora_app"));
    }
}

// A tmpfs of a given size mounted on a folder, for as long as the object lives.
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& folder, std::size_t bytes) : folder_(folder) {
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            refusal_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& refusal() const { return refusal_; }

private:
    fs::path folder_;
    bool mounted_ = false;
    std::string refusal_;
};

TEST_F(OstrelTest, WriteFailingForWantOfSpaceEndsTheExtractionAtOnceAndEmptiesTmp) {
    if (::geteuid() != 0) GTEST_SKIP() << "a full file system needs a tmpfs mount, which only root may make";
    SmallFileSystem small(work, 1 << 20);
    if (!small.mounted()) GTEST_SKIP() << "a 1 MiB tmpfs cannot be mounted here: " << small.refusal();
    // Incompressible, so that the archive is as large as what it writes and passes the layout check.
    std::string big(2 << 20, '\0');
    std::mt19937 random(14);
    for (char& c : big) c = static_cast<char>(random());
    ZipWriter()
        .file("small.txt", "first")
        .file("big.bin", big)
        .file("after.txt", "never")
        .write(update / "velmora_app");

    run();
    const auto guard = log_lines_starting("ERROR: Error while running the program: cannot write ");
    ASSERT_EQ(guard.size(), 1u) << log();
    EXPECT_NE(guard[0].find("big.bin': " + std::string(std::strerror(ENOSPC))), std::string::npos)
        << guard[0];
    // No tries after the first: no waits, no extraction records, no later member.
    EXPECT_EQ(clock.waits, std::vector<double>{0.5});
    EXPECT_TRUE(log_lines_starting("ERROR: Error while attempting to extract file").empty()) << log();
    EXPECT_TRUE(tree(tmp).empty());
    EXPECT_EQ(details("box"), std::vector<std::string>{failure_box()});
    EXPECT_EQ(details("command"), std::vector<std::string>{start_again});
    EXPECT_TRUE(velmora_ended());
}

}  // namespace
}  // namespace ostrel::testing
