#include "core/asset_database.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/exit_request.h"
#include "platform/sim/sim_desktop.h"
#include "tests/core/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::AssetDatabase;
using velmora::Assets;
using velmora::Fernet;
using velmora::testing::bytes_of;
using velmora::testing::RawDatabase;
namespace fs = std::filesystem;

const char* const asset_schema =
    R"(CREATE TABLE "asset" ("id" INTEGER NOT NULL PRIMARY KEY, "name" BLOB NOT NULL, "data" BLOB NOT NULL))";
const char* const private_schema =
    R"(CREATE TABLE "privateconfig" ("id" INTEGER NOT NULL PRIMARY KEY, "name" TEXT NOT NULL, "data" BLOB NOT NULL))";
const std::string damaged_box =
    "Database Error|Your database file seems to be corrupted. Re-download the program to fix this "
    "problem|0x1010";

// Rows written straight into the file, as another program (or damage) would leave them.
void insert_asset(RawDatabase& raw, const Fernet& key, int id, const std::string& name,
                  const std::string& data) {
    raw.run(R"(INSERT INTO "asset" ("id", "name", "data") VALUES ()" + std::to_string(id) + ", ?, ?)",
            {key.encrypt(std::string_view(name)), key.encrypt(std::string_view(data))});
}

void make_tables(const fs::path& file) {
    RawDatabase raw(file);
    raw.run(asset_schema);
    raw.run(private_schema);
}

enum class Outcome { loaded, damaged_box_exit_1, invalid_token, database_error, other_error };

struct LoadCase {
    const char* name;
    std::function<void(const fs::path& file, const Fernet& key)> make;
    Outcome outcome;
    Assets expected = {};

    void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }
};

const LoadCase load_cases[] = {
    {"MissingFile", [](const fs::path&, const Fernet&) {}, Outcome::loaded},
    {"NoRows", [](const fs::path& file, const Fernet&) { make_tables(file); }, Outcome::loaded},
    {"UpperCaseNameIsFoundInLowerCase",
     [](const fs::path& file, const Fernet& key) {
         make_tables(file);
         RawDatabase raw(file);
         insert_asset(raw, key, 1, "ERROR.WAV", "e");
         insert_asset(raw, key, 2, "Échec.Wav", "f");
     },
     Outcome::loaded,
     {{"error.wav", bytes_of("e")}, {"échec.wav", bytes_of("f")}}},
    {"NamesDifferingInCaseKeepTheHigherId",
     [](const fs::path& file, const Fernet& key) {
         make_tables(file);
         RawDatabase raw(file);
         insert_asset(raw, key, 7, "Error.wav", "seven");  // written first, read last
         insert_asset(raw, key, 3, "error.wav", "three");
     },
     Outcome::loaded,
     {{"error.wav", bytes_of("seven")}}},
    {"TokensStoredAsText",
     [](const fs::path& file, const Fernet& key) {
         make_tables(file);
         RawDatabase raw(file);
         raw.run(R"(INSERT INTO "asset" ("name", "data") VALUES (CAST(? AS TEXT), CAST(? AS TEXT)))",
                 {key.encrypt(std::string_view("a.wav")), key.encrypt(std::string_view("A"))});
         ASSERT_EQ(raw.rows(R"(SELECT typeof("name") FROM "asset")")[0][0], "text");
     },
     Outcome::loaded,
     {{"a.wav", bytes_of("A")}}},
    {"AnotherKey",
     [](const fs::path& file, const Fernet&) {
         make_tables(file);
         RawDatabase raw(file);
         insert_asset(raw, Fernet(Fernet::generate_key()), 1, "error.wav", "e");
     },
     Outcome::invalid_token},
    {"NotADatabase",
     [](const fs::path& file, const Fernet&) {
         velmora::testing::write_file(file,
                                      "This is a text file, long enough to fill an SQLite header line.\n");
     },
     Outcome::database_error},
    {"AssetTableWithoutDataColumn",
     [](const fs::path& file, const Fernet& key) {
         RawDatabase raw(file);
         raw.run(R"(CREATE TABLE "asset" ("id" INTEGER NOT NULL PRIMARY KEY, "name" BLOB NOT NULL))");
         raw.run(R"(INSERT INTO "asset" ("name") VALUES (?))", {key.encrypt(std::string_view("error.wav"))});
     },
     Outcome::damaged_box_exit_1},
    {"NameNotUtf8",
     [](const fs::path& file, const Fernet& key) {
         make_tables(file);
         RawDatabase raw(file);
         insert_asset(raw, key, 1, "\xff.wav", "e");
     },
     Outcome::other_error},
    {"MissingData",
     [](const fs::path& file, const Fernet& key) {
         RawDatabase raw(file);
         raw.run(R"(CREATE TABLE "asset" ("id" INTEGER PRIMARY KEY, "name" BLOB, "data" BLOB))");
         raw.run(R"(INSERT INTO "asset" ("name", "data") VALUES (?, NULL))",
                 {key.encrypt(std::string_view("a.wav"))});
     },
     Outcome::other_error},
    {"DamagedTablePage",
     [](const fs::path& file, const Fernet& key) {
         make_tables(file);
         int root = 0;
         int page_size = 0;
         {
             RawDatabase raw(file);
             insert_asset(raw, key, 1, "error.wav", "e");
             root = std::stoi(raw.rows(R"(SELECT rootpage FROM sqlite_master WHERE name = 'asset')")[0][0]);
             page_size = std::stoi(raw.rows("PRAGMA page_size")[0][0]);
         }
         std::string image = velmora::testing::read_file(file);
         image.replace(static_cast<std::size_t>((root - 1) * page_size), 8, 8, '\xff');
         velmora::testing::write_file(file, image);
     },
     Outcome::database_error},  // SQLITE_CORRUPT is not an operational failure
};

class LoadAssets : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadAssets, FromFixture) {
    const LoadCase& c = GetParam();
    velmora::testing::TempDir folder;
    const fs::path file = folder / "data.dat";
    const Fernet key(Fernet::generate_key());
    c.make(file, key);

    platform::sim::SimDesktop desktop;
    AssetDatabase db(file, key);
    std::optional<Outcome> outcome;
    Assets assets;
    try {
        assets = velmora::load_assets(db, desktop);
        outcome = Outcome::loaded;
    } catch (const velmora::ExitRequest& request) {
        if (request.status == 1) outcome = Outcome::damaged_box_exit_1;
    } catch (const velmora::InvalidToken&) {
        outcome = Outcome::invalid_token;
    } catch (const velmora::DatabaseOperationalError& e) {
        ADD_FAILURE() << "operational error escaped: " << e.what();
    } catch (const velmora::DatabaseError&) {
        outcome = Outcome::database_error;
    } catch (const velmora::Error&) {
        outcome = Outcome::other_error;
    }
    ASSERT_EQ(outcome, c.outcome);
    EXPECT_EQ(assets, c.expected);

    std::vector<std::string> boxes;
    for (const auto& event : desktop.events_of("box")) boxes.push_back(event.detail);
    EXPECT_EQ(boxes, c.outcome == Outcome::damaged_box_exit_1 ? std::vector{damaged_box}
                                                              : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadAssets, ::testing::ValuesIn(load_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssetDatabase, OpenMakesAMissingFileWithBothTablesInTheirExactForm) {
    velmora::testing::TempDir folder;
    const Fernet key(Fernet::generate_key());
    AssetDatabase db(folder / "data.dat", key);
    db.open();
    RawDatabase raw(folder / "data.dat");
    const std::vector<std::vector<std::string>> expected = {{"asset", asset_schema},
                                                            {"privateconfig", private_schema}};
    EXPECT_EQ(raw.rows("SELECT name, sql FROM sqlite_master ORDER BY rowid"), expected);
}

TEST(AssetDatabase, OpenLeavesExistingTablesAsTheyAre) {
    velmora::testing::TempDir folder;
    const std::string odd_private = R"(CREATE TABLE "privateconfig" ("x" TEXT))";
    RawDatabase(folder / "data.dat").run(odd_private);
    const Fernet key(Fernet::generate_key());
    AssetDatabase db(folder / "data.dat", key);
    db.open();
    const std::vector<std::vector<std::string>> expected = {{"privateconfig", odd_private},
                                                            {"asset", asset_schema}};
    EXPECT_EQ(RawDatabase(folder / "data.dat").rows("SELECT name, sql FROM sqlite_master ORDER BY rowid"),
              expected);
}

TEST(AssetDatabase, OpenFailsWhereTheFileCannotBeMade) {
    velmora::testing::TempDir folder;
    const Fernet key(Fernet::generate_key());
    AssetDatabase db(folder / "no such folder" / "data.dat", key);
    platform::sim::SimDesktop desktop;
    EXPECT_THROW(velmora::load_assets(db, desktop), velmora::DatabaseError);
    EXPECT_TRUE(desktop.events_of("box").empty());
}

TEST(AssetDatabase, AddedAssetsReadBackWithEncryptedCells) {
    velmora::testing::TempDir folder;
    const Fernet key(Fernet::generate_key());
    AssetDatabase db(folder / "data.dat", key);
    db.open();
    const std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0xff};
    db.add_asset("start.wav", wav);
    EXPECT_EQ(db.read_assets(), (Assets{{"start.wav", wav}}));

    const auto rows =
        RawDatabase(folder / "data.dat").rows(R"(SELECT typeof("name"), "name", "data" FROM "asset")");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "blob");
    EXPECT_EQ(velmora::testing::text_of(key.decrypt(rows[0][1])), "start.wav");
    EXPECT_EQ(key.decrypt(rows[0][2]), wav);
}

TEST(AssetDatabase, PrivateRowsAreFoundByNameAndUpdatedById) {
    velmora::testing::TempDir folder;
    const Fernet key(Fernet::generate_key());
    AssetDatabase db(folder / "data.dat", key);
    db.open();
    EXPECT_FALSE(db.find_private("run_counter"));
    db.insert_private("other", "t0");
    db.insert_private("run_counter", "t1");
    db.insert_private("run_counter", "t2");
    const auto row = db.find_private("run_counter");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->data, "t1");
    db.update_private(row->id, "t3");
    const std::vector<std::vector<std::string>> expected = {
        {"other", "t0"}, {"run_counter", "t3"}, {"run_counter", "t2"}};
    EXPECT_EQ(
        RawDatabase(folder / "data.dat").rows(R"(SELECT "name", "data" FROM "privateconfig" ORDER BY "id")"),
        expected);
    EXPECT_FALSE(db.find_private("run_counter' OR '1'='1"));
}

}  // namespace
