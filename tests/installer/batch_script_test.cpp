// The text of "_updater.bat", byte for byte, and the names it refuses to write.
#include "installer/batch_script.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace ostrel {
namespace {

ScriptValues values(std::string answer = "y") {
    return {5151, R"(C:\Apps\Tool)", R"(C:\Apps\Tool)", std::move(answer), "velmora.exe"};
}

TEST(BatchScript, AnswerYStartsVelmoraAgainInTenLinesWithNineLineEnds) {
    const std::string expected =
        "\r\n"
        "@echo off\r\n"
        "timeout 1\r\n"
        "taskkill /t /f /PID 5151\r\n"
        "robocopy \"C:\\Apps\\Tool\\tmp\" \"C:\\Apps\\Tool\" /MOVE /E\r\n"
        "\t\t\t\r\n"
        "start /max \"\" \"velmora.exe\"\r\n"
        "rmdir \"C:\\Apps\\Tool\\tmp\"\r\n"
        "exit\r\n"
        "\t\t\t";
    const std::string script = batch_script(values());
    EXPECT_EQ(script, expected);
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 9);
    EXPECT_EQ(std::count(script.begin(), script.end(), '\r'), 9);
}

TEST(BatchScript, AnyOtherAnswerLeavesOutTheStartLine) {
    const std::string without_start =
        "\r\n@echo off\r\ntimeout 1\r\ntaskkill /t /f /PID 5151\r\n"
        "robocopy \"C:\\Apps\\Tool\\tmp\" \"C:\\Apps\\Tool\" /MOVE /E\r\n\t\t\t\r\n"
        "rmdir \"C:\\Apps\\Tool\\tmp\"\r\nexit\r\n\t\t\t";
    for (const char* answer : {"Y", "yes", "n", "", " y"}) {
        SCOPED_TRACE(answer);
        const std::string script = batch_script(values(answer));
        EXPECT_EQ(script, without_start);
        EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 8);
    }
}

TEST(BatchScript, FoldersAndProgramNameAreQuotedWholeWithPercentSignsDoubled) {
    struct Case {
        ScriptValues values;
        std::string robocopy, start, rmdir;
    };
    const Case cases[] = {
        // Blanks stay inside the quotes; the program's name is quoted after an empty title.
        {{7, R"(C:\Program Files\Vel mora)", R"(C:\Program Files\Vel mora)", "y", "vel mora.exe"},
         R"(robocopy "C:\Program Files\Vel mora\tmp" "C:\Program Files\Vel mora" /MOVE /E)",
         R"(start /max "" "vel mora.exe")",
         R"(rmdir "C:\Program Files\Vel mora\tmp")"},
        // "%" would expand a variable; "&" inside quotes is only a character.
        {{7, R"(C:\100%PATH%)", R"(D:\a%b)", "y", "v&m %x%.exe"},
         R"(robocopy "C:\100%%PATH%%\tmp" "D:\a%%b" /MOVE /E)",
         R"(start /max "" "v&m %%x%%.exe")",
         R"(rmdir "C:\100%%PATH%%\tmp")"},
        // The installation folder apart from the working folder: files go there, the program
        // starts from the working folder.
        {{7, R"(C:\Work)", R"(D:\Target)", "y", "velmora.exe"},
         R"(robocopy "C:\Work\tmp" "D:\Target" /MOVE /E)",
         R"(start /max "" "velmora.exe")",
         R"(rmdir "C:\Work\tmp")"},
        // A drive's root: robocopy reads \" as an escaped quote, so the trailing backslash is doubled.
        {{7, R"(C:\)", R"(C:\)", "y", "velmora.exe"},
         R"(robocopy "C:\\tmp" "C:\\" /MOVE /E)",
         R"(start /max "" "velmora.exe")",
         R"(rmdir "C:\\tmp")"},
        {{7, R"(C:\W)", R"(D:\Target\\)", "y", "velmora.exe"},
         R"(robocopy "C:\W\tmp" "D:\Target\\\\" /MOVE /E)",
         R"(start /max "" "velmora.exe")",
         R"(rmdir "C:\W\tmp")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.robocopy);
        const std::string script = batch_script(c.values);
        EXPECT_NE(script.find("\r\n" + c.robocopy + "\r\n"), std::string::npos) << script;
        EXPECT_NE(script.find("\r\n" + c.start + "\r\n"), std::string::npos) << script;
        EXPECT_NE(script.find("\r\n" + c.rmdir + "\r\n"), std::string::npos) << script;
    }
}

TEST(BatchScript, TextThatWouldEndItsQuotedArgumentIsRefused) {
    for (const std::string& bad :
         std::vector<std::string>{"a\"b", "a\r\nexit", "a\nb", std::string("a\0b", 3), "a\x1b"}) {
        SCOPED_TRACE(bad);
        auto working = values();
        working.working_folder = "C:\\" + bad;
        auto install = values();
        install.install_dir = "D:\\" + bad;
        auto program = values();
        program.process_name = bad + ".exe";
        for (const auto& v : {working, install, program}) {
            try {
                batch_script(v);
                ADD_FAILURE() << "no refusal";
            } catch (const velmora::Error& e) {
                EXPECT_NE(std::string(e.what()).find("refused to write the batch script"), std::string::npos);
            }
        }
    }
    // The program name is not written when Velmora is not started again.
    auto quiet = values("n");
    quiet.process_name = "a\"b.exe";
    EXPECT_NO_THROW(batch_script(quiet));
}

// Outside a script a percent sign cannot be escaped: "%PATH%.exe" would be expanded.
TEST(StartAgainCommand, NamesTheProgramAsTheScriptDoesAndRefusesWhatTheCommandLineCannotHold) {
    EXPECT_EQ(start_again_command("velmora.exe"), R"(start /max "" "velmora.exe")");
    EXPECT_EQ(start_again_command("Velmora & co.exe"), R"(start /max "" "Velmora & co.exe")");
    for (const char* name : {"%PATH%.exe", "a\"b.exe", "a\r\nrmdir x.exe", "tab\t.exe"})
        EXPECT_THROW(start_again_command(name), velmora::Error) << name;
}

}  // namespace
}  // namespace ostrel
