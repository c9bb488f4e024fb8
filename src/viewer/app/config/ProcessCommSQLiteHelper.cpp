#include "viewer/app/config/ProcessCommSQLiteHelper.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <system_error>

#include "noxautils/log/Log.h"
#include "platform/Paths.h"

namespace viewer {

namespace fs = std::filesystem;
namespace log = noxa::log;

namespace {

// The columns a viewer may set; the key columns never change.
constexpr std::array<std::string_view, 3> kUpdatableColumns = {"status", "pid", "nchecks"};

struct CloseDatabase {
    void operator()(sqlite3* database) const { sqlite3_close(database); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Creates the folder when missing; false when it cannot be made.
bool ensureFolder(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return true;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) {
        log::error("ProcessCommSQLiteHelper::CheckIfAllFoldersExists - Can't create folder {}: {}", folder.string(),
                   error.message());
        return false;
    }
    log::info("ProcessCommSQLiteHelper::CheckIfAllFoldersExists - Folder: {} was created successfully",
              folder.string());
    return true;
}

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

bool ProcessCommSQLiteHelper::CheckIfAllFoldersExists() {
    const fs::path farlink = platform::Paths::userLibrary() / "Farlink";
    if (!ensureFolder(farlink)) return false;
    const fs::path data = farlink / "Data";
    if (!ensureFolder(data)) return false;
    databasePath_ = data / "processes.db";
    log::info("ProcessCommSQLiteHelper::CheckIfAllFoldersExists - Database Path: {}", databasePath_.string());
    return true;
}

bool ProcessCommSQLiteHelper::UpdateSpecificRow(const std::string& sessionId, const std::vector<std::string>& names,
                                                const std::vector<std::string>& values) {
    if (names.size() != values.size()) {
        log::error("ProcessCommSQLiteHelper::UpdateSpecificRow - {} column names for {} values; nothing updated",
                   names.size(), values.size());
        return false;
    }
    if (names.empty()) return true;

    // The statement is built from our own column names only.
    std::string query = std::string("update ") + kTable + " set ";
    for (size_t i = 0; i < names.size(); ++i) {
        const auto column = std::find(kUpdatableColumns.begin(), kUpdatableColumns.end(), names[i]);
        if (column == kUpdatableColumns.end()) {
            log::error("ProcessCommSQLiteHelper::UpdateSpecificRow - Column '{}' may not be updated; nothing updated",
                       names[i]);
            return false;
        }
        if (i > 0) query += ", ";
        query += std::string(*column) + " = ?";
    }
    query += " where session_id = ?";

    // The console creates the file for the viewers it starts and follows;
    // without one no console follows this session, which is no failure. A
    // missing file is not made here.
    std::error_code missing;
    if (!databasePath_.empty() && !fs::exists(databasePath_, missing) && !missing) {
        log::info("ProcessCommSQLiteHelper::UpdateSpecificRow - No session DB at {}: no console follows this session",
                  databasePath_.string());
        return false;
    }
    sqlite3* rawDatabase = nullptr;
    const int opened = databasePath_.empty()
                           ? SQLITE_CANTOPEN
                           : sqlite3_open_v2(databasePath_.c_str(), &rawDatabase, SQLITE_OPEN_READWRITE, nullptr);
    const Database database(rawDatabase);
    if (opened != SQLITE_OK) {
        log::error("ProcessCommSQLiteHelper::UpdateSpecificRow - Unable to open session DB: {}", opened);
        return false;
    }
    sqlite3_stmt* rawStatement = nullptr;
    if (sqlite3_prepare_v2(database.get(), query.c_str(), -1, &rawStatement, nullptr) != SQLITE_OK) {
        log::error("ProcessCommSQLiteHelper::UpdateSpecificRow - Error inserting new session on DB: {}",
                   sqlite3_errmsg(database.get()));
        return false;
    }
    const Statement statement(rawStatement);
    int index = 1;
    for (const std::string& value : values) bindText(statement.get(), index++, value);
    bindText(statement.get(), index, sessionId);
    const int result = sqlite3_step(statement.get());
    if (result != SQLITE_DONE && result != SQLITE_OK) {
        log::error("ProcessCommSQLiteHelper::UpdateSpecificRow - Unable to insert new session on DB - result: {}",
                   result);
        return false;
    }
    return true;
}

}  // namespace viewer
