#include "core/asset_database.h"

#include <sqlite3.h>

#include "common/exit_request.h"
#include "core/utf8.h"

namespace velmora {
namespace {

constexpr const char* create_asset_table =
    R"(CREATE TABLE IF NOT EXISTS "asset" ("id" INTEGER NOT NULL PRIMARY KEY, "name" BLOB NOT NULL, "data" BLOB NOT NULL))";
constexpr const char* create_private_table =
    R"(CREATE TABLE IF NOT EXISTS "privateconfig" ("id" INTEGER NOT NULL PRIMARY KEY, "name" TEXT NOT NULL, "data" BLOB NOT NULL))";

bool is_operational(int code) {
    switch (code & 0xff) {
        case SQLITE_ERROR:
        case SQLITE_PERM:
        case SQLITE_ABORT:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_EMPTY:
        case SQLITE_SCHEMA:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void fail(sqlite3* db, int code, const std::string& doing,
                       std::source_location where = std::source_location::current()) {
    const std::string message = doing + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    if (is_operational(code)) throw DatabaseOperationalError(message, code, where);
    throw DatabaseError(message, code, where);
}

struct Finalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// One prepared statement; values are bound as parameters, never written into the SQL. Column
// names in expressions are qualified by their table: SQLite reads an unknown bare "name" as a
// string literal, which would turn a missing column into data instead of an error.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
        stmt_.reset(raw);
        if (rc != SQLITE_OK) fail(db, rc, "cannot prepare the statement");
    }

    void bind_text(int index, std::string_view text) {
        check(sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
    }
    void bind_blob(int index, std::string_view bytes) {
        check(sqlite3_bind_blob(stmt_.get(), index, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
    }
    void bind_int(int index, std::int64_t value) { check(sqlite3_bind_int64(stmt_.get(), index, value)); }

    // True while there is a row to read.
    bool step() {
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, rc, "the statement failed");
    }

    std::int64_t column_int(int column) const { return sqlite3_column_int64(stmt_.get(), column); }

    // A token column: its bytes, whether SQLite holds it as BLOB or as TEXT.
    std::string column_token(int column, const char* what) const {
        const int type = sqlite3_column_type(stmt_.get(), column);
        if (type != SQLITE_BLOB && type != SQLITE_TEXT)
            throw Error(std::string("the ") + what + " of a row is missing or not a token");
        const void* bytes = sqlite3_column_blob(stmt_.get(), column);
        const int size = sqlite3_column_bytes(stmt_.get(), column);
        return size > 0 ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
                        : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(db_, rc, "cannot bind a value");
    }

    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

void execute(sqlite3* db, const char* sql) {
    Statement statement(db, sql);
    while (statement.step()) {
    }
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void AssetDatabase::Close::operator()(sqlite3* db) const { sqlite3_close(db); }

AssetDatabase::AssetDatabase(std::filesystem::path file, const Fernet& cipher)
    : file_(std::move(file)), cipher_(cipher) {}

AssetDatabase::~AssetDatabase() = default;

void AssetDatabase::open() {
    if (db_) throw Error("the asset database is already open");
    const std::u8string name = file_.u8string();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, Close> db(raw);  // SQLite hands out a handle even when opening fails
    if (rc != SQLITE_OK) fail(raw, rc, "cannot open the asset database " + file_.string());
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    execute(raw, create_asset_table);
    execute(raw, create_private_table);
    db_ = std::move(db);
}

sqlite3* AssetDatabase::handle() {
    if (!db_) throw Error("the asset database is not open");
    return db_.get();
}

Assets AssetDatabase::read_assets() {
    Statement select(handle(), R"(SELECT "t1"."id", "t1"."name", "t1"."data" FROM "asset" AS "t1")");
    Assets assets;
    while (select.step()) {
        const std::string name = as_text(cipher_.decrypt(select.column_token(1, "name")));
        if (!is_valid_utf8(name)) throw Error("an asset name is not valid UTF-8");
        assets[utf8_lower(name)] = cipher_.decrypt(select.column_token(2, "data"));
    }
    return assets;
}

std::optional<PrivateConfigRow> AssetDatabase::find_private(const std::string& name) {
    Statement select(
        handle(),
        R"(SELECT "t1"."id", "t1"."data" FROM "privateconfig" AS "t1" WHERE "t1"."name" = ? LIMIT 1)");
    select.bind_text(1, name);
    if (!select.step()) return std::nullopt;
    return PrivateConfigRow{select.column_int(0), select.column_token(1, "data")};
}

void AssetDatabase::insert_private(const std::string& name, const std::string& token) {
    Statement insert(handle(), R"(INSERT INTO "privateconfig" ("name", "data") VALUES (?, ?))");
    insert.bind_text(1, name);
    insert.bind_blob(2, token);
    insert.step();
}

void AssetDatabase::update_private(std::int64_t id, const std::string& token) {
    Statement update(handle(), R"(UPDATE "privateconfig" SET "data" = ? WHERE "privateconfig"."id" = ?)");
    update.bind_blob(1, token);
    update.bind_int(2, id);
    update.step();
}

void AssetDatabase::add_asset(std::string_view name, std::span<const std::uint8_t> data) {
    Statement insert(handle(), R"(INSERT INTO "asset" ("name", "data") VALUES (?, ?))");
    insert.bind_blob(1, cipher_.encrypt(name));
    insert.bind_blob(2, cipher_.encrypt(data));
    insert.step();
}

Assets load_assets(AssetDatabase& db, platform::Dialogs& dialogs) {
    db.open();
    try {
        return db.read_assets();
    } catch (const DatabaseOperationalError&) {
        dialogs.message_box(
            "Your database file seems to be corrupted. Re-download the program to fix this problem",
            "Database Error", platform::mb::ok | platform::mb::icon_error | platform::mb::system_modal);
        request_exit(1);
    }
}

}  // namespace velmora
