#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "core/fernet.h"
#include "platform/dialogs.h"

struct sqlite3;

namespace velmora {

// Sound file name (lower case) to its complete WAV file image.
using Assets = std::map<std::string, std::vector<std::uint8_t>>;

// A failure SQLite reported; code is its extended result code.
class DatabaseError : public Error {
public:
    DatabaseError(const std::string& message, int code,
                  std::source_location where = std::source_location::current())
        : Error(message, where), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// A failure of the database's operation rather than of its content (missing table or column,
// lock, I/O, full disk, ...), told apart by SQLite's primary result code.
class DatabaseOperationalError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

struct PrivateConfigRow {
    std::int64_t id = 0;
    std::string data;  // Fernet token
};

// data.dat: the program's sounds and its private values, every one a Fernet token of the asset key.
class AssetDatabase {
public:
    AssetDatabase(std::filesystem::path file, const Fernet& cipher);
    ~AssetDatabase();
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    // Opens the file (creating an empty database where there is none) and creates the tables
    // that do not exist yet, leaving existing ones as they are.
    void open();

    // Every asset decrypted, keyed by its lower-cased name; of equal keys the later row wins.
    // SQLite failures of the select throw DatabaseError (DatabaseOperationalError for the
    // operational codes); a bad token throws InvalidToken; a name that is not UTF-8, Error.
    Assets read_assets();

    // The first "privateconfig" row the lookup by name returns.
    std::optional<PrivateConfigRow> find_private(const std::string& name);
    void insert_private(const std::string& name, const std::string& token);
    void update_private(std::int64_t id, const std::string& token);

    // Stores a new asset, name and data encrypted with the cipher.
    void add_asset(std::string_view name, std::span<const std::uint8_t> data);

    const Fernet& cipher() const { return cipher_; }

private:
    struct Close {
        void operator()(sqlite3* db) const;
    };
    sqlite3* handle();

    std::filesystem::path file_;
    const Fernet& cipher_;
    std::unique_ptr<sqlite3, Close> db_;
};

// Opens the asset database and reads every asset. An operational failure of the read tells the
// user the file is damaged and requests exit status 1; every other failure propagates.
Assets load_assets(AssetDatabase& db, platform::Dialogs& dialogs);

}  // namespace velmora
