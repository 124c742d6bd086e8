#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

// Direct access to a database file beside the code under test: to build damaged or unusual
// fixtures and to read back what was stored.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& file) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open(file.string().c_str(), &raw);
        db_.reset(raw);
        if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
    }

    // Runs one statement, binding each value as a BLOB (write CAST(? AS TEXT) for a TEXT cell).
    void run(const std::string& sql, const std::vector<std::string>& values = {}) { rows(sql, values); }

    // Every row of a query, each column as its bytes ("<null>" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql,
                                               const std::vector<std::string>& values = {}) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_.get()));
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_blob(raw, static_cast<int>(i + 1), values[i].data(),
                              static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
        std::vector<std::vector<std::string>> result;
        int rc = 0;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            auto& row = result.emplace_back();
            for (int c = 0; c < sqlite3_column_count(raw); ++c) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(raw, c));
                const int size = sqlite3_column_bytes(raw, c);
                row.push_back(sqlite3_column_type(raw, c) == SQLITE_NULL ? "<null>"
                              : size > 0 ? std::string(bytes, static_cast<std::size_t>(size))
                                         : std::string());
            }
        }
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_.get()));
        return result;
    }

private:
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db_{nullptr, sqlite3_close};
};

inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

inline std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace velmora::testing
