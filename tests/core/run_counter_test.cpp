#include "core/run_counter.h"

#include <gtest/gtest.h>

#include "common/exit_request.h"
#include "platform/sim/sim_desktop.h"
#include "tests/core/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::AssetDatabase;
using velmora::Fernet;
using velmora::testing::RawDatabase;
using velmora::testing::text_of;

const std::string reminder_box =
    "Donation|If you'd like, You can support the software developement by making a donation.\n"
    "For more details, please refer to the section related to donations in the read me file|0x1040";
const std::string damaged_box =
    "Database Error|Your database file seems to be corrupted. Re-downloading the program may fix this "
    "problem|0x1010";

// A data.dat in a temporary folder, opened as the program opens it.
class RunCounter : public ::testing::Test {
protected:
    RunCounter() { db.open(); }

    // One start: the boxes it showed and the exit status it requested, if any.
    std::optional<int> start() {
        try {
            velmora::advance_run_counter(db, desktop);
        } catch (const velmora::ExitRequest& request) {
            return request.status;
        }
        return std::nullopt;
    }

    std::vector<std::string> boxes() const {
        std::vector<std::string> details;
        for (const auto& event : desktop.events_of("box")) details.push_back(event.detail);
        return details;
    }

    std::vector<std::vector<std::string>> rows() {
        return RawDatabase(folder / "data.dat")
            .rows(R"(SELECT "name", "data" FROM "privateconfig" ORDER BY "id")");
    }

    std::string stored_value() {
        const auto all = rows();
        if (all.size() != 1)
            throw std::runtime_error("expected one row, found " + std::to_string(all.size()));
        return text_of(key.decrypt(all[0][1]));
    }

    velmora::testing::TempDir folder;
    Fernet key{Fernet::generate_key()};
    AssetDatabase db{folder / "data.dat", key};
    platform::sim::SimDesktop desktop;
};

struct CounterCase {
    const char* name;
    std::optional<std::string> stored;  // plaintext of the row; none: no row
    std::string expected;               // the value stored afterwards
    bool reminder = false;
};

void PrintTo(const CounterCase& c, std::ostream* out) { *out << c.name; }

const CounterCase counter_cases[] = {
    {"FirstStart", std::nullopt, "1"},
    {"Nine", "9", "10"},
    {"Ten", "10", "1", true},
    {"FiftySeven", "57", "1", true},
    {"Zero", "0", "1"},
    {"MinusThree", "-3", "-2"},
    {"MinusOne", "-1", "0"},
    {"ThirtyDigits", "123456789012345678901234567890", "1", true},
    {"ThirtyDigitsNegative", "-100000000000000000000000000000", "-99999999999999999999999999999"},
    {"LeadingZerosStillTen", "010", "1", true},
    {"SurroundingBlanks", " 7 ", "8"},
    {"SignAndUnderscore", "\t+0_8\n", "9"},
};

class RunCounterCases : public RunCounter, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(RunCounterCases, StoresTheNextValueAndRemindsWhenDue) {
    const CounterCase& c = GetParam();
    if (c.stored) db.insert_private("run_counter", key.encrypt(std::string_view(*c.stored)));

    EXPECT_EQ(start(), std::nullopt);
    EXPECT_EQ(stored_value(), c.expected);
    EXPECT_EQ(rows()[0][0], "run_counter");
    EXPECT_EQ(boxes(), c.reminder ? std::vector{reminder_box} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Values, RunCounterCases, ::testing::ValuesIn(counter_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DamagedCase {
    const char* name;
    std::string plaintext;
    bool other_key = false;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

const DamagedCase damaged_cases[] = {
    {"AnotherKey", "5", true},
    {"TrailingLetters", "12abc"},
    {"Empty", ""},
    {"OnlyBlanks", " \t"},
    {"DoubleUnderscore", "1__0"},
    {"LeadingUnderscore", "_1"},
    {"SignAlone", "-"},
    {"Fraction", "1.0"},
    {"NotUtf8",
     "\xff"
     "1"},
    {"NonAsciiDigit", "\xd9\xa3"},  // ARABIC-INDIC THREE
};

class RunCounterDamaged : public RunCounter, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(RunCounterDamaged, TellsTheUserAndEndsWithStatus1LeavingTheRowAlone) {
    const DamagedCase& c = GetParam();
    const Fernet other(Fernet::generate_key());
    const std::string token = (c.other_key ? other : key).encrypt(std::string_view(c.plaintext));
    db.insert_private("run_counter", token);

    EXPECT_EQ(start(), 1);
    EXPECT_EQ(boxes(), std::vector{damaged_box});
    const std::vector<std::vector<std::string>> unchanged = {{"run_counter", token}};
    EXPECT_EQ(rows(), unchanged);
}

INSTANTIATE_TEST_SUITE_P(Values, RunCounterDamaged, ::testing::ValuesIn(damaged_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunCounter, RemindsOnTheEleventhStartAndTheTwentyFirst) {
    std::vector<std::string> stored;
    std::set<std::string> tokens;
    std::vector<int> reminded_at;
    for (int run = 1; run <= 21; ++run) {
        desktop.clear_events();
        ASSERT_EQ(start(), std::nullopt);
        stored.push_back(stored_value());
        tokens.insert(rows()[0][1]);
        if (!boxes().empty()) reminded_at.push_back(run);
    }
    EXPECT_EQ(reminded_at, (std::vector{11, 21}));
    EXPECT_EQ(stored[9], "10");
    EXPECT_EQ(stored[10], "1");
    EXPECT_EQ(stored[19], "10");
    EXPECT_EQ(tokens.size(), 21u) << "every start stores a new token";
}

TEST_F(RunCounter, OnlyTheFirstOfSeveralRowsIsReadAndUpdated) {
    const std::string second = key.encrypt(std::string_view("10"));
    db.insert_private("run_counter", key.encrypt(std::string_view("4")));
    db.insert_private("run_counter", second);
    EXPECT_EQ(start(), std::nullopt);
    EXPECT_TRUE(boxes().empty());
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(text_of(key.decrypt(all[0][1])), "5");
    EXPECT_EQ(all[1][1], second);
}

// Database failures at each step: the lookup, the first insert and the update after a reminder.
TEST_F(RunCounter, ADatabaseThatCannotBeQueriedOrWrittenIsReportedAsDamaged) {
    RawDatabase raw(folder / "data.dat");
    raw.run(
        R"(CREATE TRIGGER no_insert BEFORE INSERT ON "privateconfig" BEGIN SELECT RAISE(ABORT, 'no'); END)");
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(boxes(), std::vector{damaged_box});
    EXPECT_TRUE(rows().empty());

    desktop.clear_events();
    raw.run("DROP TRIGGER no_insert");
    const std::string ten = key.encrypt(std::string_view("10"));
    raw.run(R"(INSERT INTO "privateconfig" ("name", "data") VALUES ('run_counter', ?))", {ten});
    raw.run(
        R"(CREATE TRIGGER no_update BEFORE UPDATE ON "privateconfig" BEGIN SELECT RAISE(ABORT, 'no'); END)");
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(boxes(), (std::vector{reminder_box, damaged_box}));
    EXPECT_EQ(rows()[0][1], ten);

    desktop.clear_events();
    raw.run(R"(ALTER TABLE "privateconfig" RENAME TO "gone")");
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(boxes(), std::vector{damaged_box});
}

}  // namespace
