/*
 * Keeps a table of running viewers in a per-user SQLite file, keyed by session id, so separate
 * processes can share it. Every operation opens the file and prepares one statement. It binds the
 * values as text, steps, and closes the file through the unique_ptr deleters. create must run
 * first: it is the only call that opens with SQLITE_OPEN_CREATE. The other calls fail, or give no
 * row, when the file is missing. prepareDatabasePath makes the folders under the user library and
 * gives the file's path.
 */
#include "noxautils/runningviewers/RunningViewersTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <system_error>

#include "noxautils/log/Log.h"
#include "platform/Paths.h"

namespace noxa {

namespace fs = std::filesystem;

namespace {

// The columns a caller may set; the key columns never change.
constexpr std::array<std::string_view, 3> kUpdatableColumns = {"status", "pid", "nchecks"};

// The deleters close the handle and finalize the statement on every return path of the helpers
// below.
struct CloseRunningViewersDatabase {
    void operator()(sqlite3* database) const { sqlite3_close(database); }
};
using RunningViewersDatabase = std::unique_ptr<sqlite3, CloseRunningViewersDatabase>;

struct FinalizeRunningViewersStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using RunningViewersStatement = std::unique_ptr<sqlite3_stmt, FinalizeRunningViewersStatement>;

bool ensureRunningViewersFolder(const fs::path& folder) {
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

// Opens an existing file (or makes it with `create`); none, logged, when it
// cannot be opened.
RunningViewersDatabase openRunningViewers(const fs::path& path, bool create, const char* operation) {
    if (path.empty()) {
        log::error("ProcessCommSQLiteHelper::{} - No database path", operation);
        return nullptr;
    }
    if (!create) {
        std::error_code missing;
        // This check turns a missing file into an info line rather than an open error.
        if (!fs::exists(path, missing)) {
            log::info("ProcessCommSQLiteHelper::{} - No session DB at {}", operation, path.string());
            return nullptr;
        }
    }
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int opened = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is wrapped before the check
    // and closed either way.
    RunningViewersDatabase database(raw);
    if (opened != SQLITE_OK) {
        log::error("ProcessCommSQLiteHelper::{} - Unable to open session DB: {}", operation, opened);
        return nullptr;
    }
    // The other process may hold the file for a moment.
    sqlite3_busy_timeout(database.get(), 1000);
    return database;
}

RunningViewersStatement prepareRunningViewers(sqlite3* database, const std::string& sql, const char* operation) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        log::error("ProcessCommSQLiteHelper::{} - Statement failed: {}", operation, sqlite3_errmsg(database));
        // Finalizing a null statement does nothing, so this is harmless when prepare left raw
        // empty.
        sqlite3_finalize(raw);
        return nullptr;
    }
    return RunningViewersStatement(raw);
}

void bindRunningViewersText(sqlite3_stmt* statement, int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text. The views may point into temporaries, such as
    // insert's value_or results, which only live until the end of the call.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Runs a statement with the texts bound in order; true when it completed.
bool runRunningViewers(const fs::path& path, const std::string& sql, const std::vector<std::string_view>& texts,
                       const char* operation, bool create = false) {
    const auto database = openRunningViewers(path, create, operation);
    if (!database) return false;
    const auto statement = prepareRunningViewers(database.get(), sql, operation);
    if (!statement) return false;
    int index = 1;
    for (const auto text : texts) bindRunningViewersText(statement.get(), index++, text);
    const int result = sqlite3_step(statement.get());
    // Only one step runs; SQLITE_ROW counts as success. Statements that match no row still end in
    // SQLITE_DONE and return true.
    if (result != SQLITE_DONE && result != SQLITE_ROW) {
        log::error("ProcessCommSQLiteHelper::{} - Statement failed - result: {}", operation, result);
        return false;
    }
    return true;
}

std::optional<std::string> runningViewersColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) return std::nullopt;
    // sqlite3_column_bytes is read after sqlite3_column_text so it gives the text length. Longer
    // values are cut to kMaxFieldLength; a NULL column gives no value.
    const auto length = static_cast<size_t>(sqlite3_column_bytes(statement, column));
    return std::string(text, std::min(length, RunningViewersTable::kMaxFieldLength));
}

}  // namespace

std::optional<fs::path> RunningViewersTable::prepareDatabasePath(const fs::path& library) {
    // An empty library path falls back to the platform user library. Two folder levels are made
    // before the file name is added.
    const fs::path farlink = (library.empty() ? platform::Paths::userLibrary() : library) / "Farlink";
    if (!ensureRunningViewersFolder(farlink)) return std::nullopt;
    const fs::path data = farlink / "Data";
    if (!ensureRunningViewersFolder(data)) return std::nullopt;
    return data / kFileName;
}

std::string RunningViewersTable::creationStatement() {
    // The autoincrement viewer_id records insertion order, which select relies on.
    return std::string("create table if not exists ") + kTable +
           " (viewer_id integer primary key autoincrement, session_id text,status text,pid text,nchecks text)";
}

bool RunningViewersTable::create(const fs::path& database) {
    return runRunningViewers(database, creationStatement(), {}, "CreateDB", true);
}

bool RunningViewersTable::insert(const fs::path& database, const RunningViewerRow& row) {
    // Missing fields are stored as empty text, so select reads them back as "" and not as absent.
    return runRunningViewers(database,
                             std::string("insert into ") + kTable +
                                 " (session_id,status,pid,nchecks) values (?,?,?,?)",
                             {row.sessionID.value_or(""), row.status.value_or(""), row.pid.value_or(""),
                              row.nchecks.value_or("")},
                             "AddNewSession");
}

std::optional<RunningViewerRow> RunningViewersTable::select(const fs::path& path, const std::string& sessionID) {
    const auto database = openRunningViewers(path, false, "GetSpecificSessionFromDB");
    if (!database) return std::nullopt;
    const auto statement = prepareRunningViewers(
        database.get(),
        std::string("select session_id, status, pid, nchecks from ") + kTable + " where session_id = ? order by viewer_id",
        "GetSpecificSessionFromDB");
    if (!statement) return std::nullopt;
    bindRunningViewersText(statement.get(), 1, sessionID);
    // When no row matches, the answer is a row with every field absent; a missing file or a failed
    // read gives no row at all.
    RunningViewerRow row;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
        // The last matching row wins.
        row = RunningViewerRow{runningViewersColumnText(statement.get(), 0), runningViewersColumnText(statement.get(), 1),
                               runningViewersColumnText(statement.get(), 2), runningViewersColumnText(statement.get(), 3)};
    }
    if (result != SQLITE_DONE) {
        log::error("ProcessCommSQLiteHelper::GetSpecificSessionFromDB - Read failed - result: {}", result);
        return std::nullopt;
    }
    return row;
}

bool RunningViewersTable::update(const fs::path& database, const std::string& sessionID,
                                 const std::vector<std::string>& names, const std::vector<std::string>& values) {
    // Mismatched counts are refused before the file is touched.
    if (names.size() != values.size()) {
        log::error("ProcessCommSQLiteHelper::UpdateSpecificRow - {} column names for {} values; nothing updated",
                   names.size(), values.size());
        return false;
    }
    // No columns means nothing to change; the answer is true without opening the file.
    if (names.empty()) return true;
    std::string sql = std::string("update ") + kTable + " set ";
    for (size_t i = 0; i < names.size(); ++i) {
        // Column names go into the SQL text because they cannot be bound, so only
        // kUpdatableColumns entries are allowed, and the whitelist's own text is used.
        const auto column = std::find(kUpdatableColumns.begin(), kUpdatableColumns.end(), names[i]);
        if (column == kUpdatableColumns.end()) {
            log::error("ProcessCommSQLiteHelper::UpdateSpecificRow - Column '{}' may not be updated; nothing updated",
                       names[i]);
            return false;
        }
        if (i > 0) sql += ", ";
        sql += std::string(*column) + " = ?";
    }
    sql += " where session_id = ?";
    // For example, names {"status","pid"} and values {"running","123"} give "update … set status =
    // ?, pid = ? where session_id = ?", bound to running, 123 and then the session id.
    std::vector<std::string_view> texts(values.begin(), values.end());
    texts.push_back(sessionID);
    return runRunningViewers(database, sql, texts, "UpdateSpecificRow");
}

bool RunningViewersTable::remove(const fs::path& database, const std::string& sessionID) {
    // Deleting a session that is not in the table still returns true.
    return runRunningViewers(database, std::string("delete from ") + kTable + " where session_id = ?", {sessionID},
                             "RemoveSession");
}

bool RunningViewersTable::clear(const fs::path& database) {
    // The table itself stays; only its rows are deleted.
    return runRunningViewers(database, std::string("delete from ") + kTable, {}, "ClearData");
}

}  // namespace noxa
