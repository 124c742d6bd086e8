// Ostrel's command line: the logged argument list and the reading of the four arguments.
#include "installer/arguments.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace ostrel {
namespace {

TEST(ArgumentList, EachItemInSingleQuotesWithBackslashesDoubled) {
    struct Case {
        std::vector<std::string> arguments;
        std::string record;
    };
    const Case cases[] = {
        {{R"(C:\Apps\Tool\ostrel.exe)", "4242", R"(C:\Temp/temp-TW)", R"(C:\Apps\Tool)", "y"},
         R"(['C:\\Apps\\Tool\\ostrel.exe', '4242', 'C:\\Temp/temp-TW', 'C:\\Apps\\Tool', 'y'])"},
        // A folder at a drive's root arrives with one backslash at its end.
        {{"ostrel.exe", "1", R"(C:\T)", R"(C:\)", "y"}, R"(['ostrel.exe', '1', 'C:\\T', 'C:\\', 'y'])"},
        {{"ostrel.exe"}, "['ostrel.exe']"},
        {{}, "[]"},
        // Quotes and control characters are escaped, so the record stays one line.
        {{"it's", "a\"b", "two\nlines\r\tx\x01"}, R"(['it\'s', 'a"b', 'two\nlines\r\tx\x01'])"},
        {{"", "caf\xC3\xA9"}, "['', 'caf\xC3\xA9']"},
    };
    for (const auto& c : cases) EXPECT_EQ(argument_list_record(c.arguments), c.record);
}

TEST(Arguments, FourArgumentsAfterTheProgramPathLaterOnesIgnored) {
    const auto a = read_arguments({"ostrel.exe", " 4242 ", "C:\\Temp/temp-TW", "C:\\Apps", "y", "extra"});
    EXPECT_EQ(a.pid, 4242u);
    EXPECT_EQ(a.temp_path, "C:\\Temp/temp-TW");
    EXPECT_EQ(a.install_dir, "C:\\Apps");
    EXPECT_EQ(a.should_auto_start, "y");
    EXPECT_EQ(read_arguments({"o", "+17", "t", "i", "n"}).pid, 17u);
}

TEST(Arguments, MissingArgumentOrBadPidIsAnError) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"o", "42"}, "argument 2 (the update folder) is missing"},
        {{"o", "42", "t"}, "argument 3 (the installation folder) is missing"},
        {{"o", "42", "t", "i"}, "argument 4 (the auto-start answer) is missing"},
        {{"o", "4x", "t", "i", "y"}, "the process id '4x' is not an integer"},
        {{"o", "", "t", "i", "y"}, "the process id '' is not an integer"},
        {{"o", "1.5", "t", "i", "y"}, "the process id '1.5' is not an integer"},
        {{"o", "-5", "t", "i", "y"}, "the process id '-5' is negative"},
        {{"o", "99999999999", "t", "i", "y"}, "the process id '99999999999' is out of range"},
    };
    for (const auto& c : cases) {
        try {
            read_arguments(c.arguments);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const velmora::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace ostrel
