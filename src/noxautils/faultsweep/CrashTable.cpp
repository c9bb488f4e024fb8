/*
 * A thin layer over SQLite for the "crashes" table. It closes connections and finalizes statements
 * through unique_ptr deleters, and builds its statements from the column list in CrashTable.h. It
 * maps each Crash text field to statement parameter i+1 and result column i+1 through the member
 * pointers in `kTextFields`, so `kTextColumns[i]` and `kTextFields[i]` must stay paired. None of
 * these functions opens a database on its own: the caller passes the connection in.
 */
#include "noxautils/faultsweep/CrashTable.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "platform/Paths.h"

namespace noxa::crashtable {

void CloseDatabase::operator()(sqlite3* database) const { sqlite3_close(database); }

void FinalizeStatement::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the step. The
    // explicit length means the text needs no terminating NUL.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

namespace {

std::string columnText(sqlite3_stmt* statement, int column) {
    // A NULL column gives an empty string. Using the byte count keeps any embedded NULs.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? std::string()
                           : std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

}  // namespace

int openDatabase(const std::filesystem::path& path, Database& database) {
    if (path.empty()) return SQLITE_CANTOPEN;
    sqlite3* raw = nullptr;
    // The handle is stored even when opening fails, because SQLite may hand back a connection on
    // error that still has to be closed.
    const int result = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    database.reset(raw);
    // Another connection holding the file's lock is waited on for up to 5000 ms before SQLITE_BUSY
    // comes back.
    if (result == SQLITE_OK) sqlite3_busy_timeout(raw, 5000);
    return result;
}

int prepare(sqlite3* database, std::string_view query, Statement& statement) {
    sqlite3_stmt* raw = nullptr;
    const int result = sqlite3_prepare_v2(database, query.data(), static_cast<int>(query.size()), &raw, nullptr);
    // On failure `raw` stays null, so `statement` is emptied rather than left holding an older
    // statement.
    statement.reset(raw);
    return result;
}

std::filesystem::path crashFolder() {
    namespace fs = std::filesystem;
    const fs::path files = platform::Paths::documents() / "Farlink Files";
    const fs::path folder = files / "Faultsweep";
    // The parent comes first, so the inner folder is only made under an existing parent. The
    // error_code overloads keep filesystem failures from throwing.
    for (const fs::path& path : {files, folder}) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            log::info("SQLiteHelper::CheckIfAllFoldersExists - Folder already exists: {}", path.string());
            continue;
        }
        log::info("SQLiteHelper::CheckIfAllFoldersExists - Folder: {} does not exists...creating it...", path.string());
        fs::create_directories(path, error);
        // A create that reports no error is still checked, so the folder must really be a
        // directory afterwards.
        if (error || !fs::is_directory(path, error)) {
            log::error("SQLiteHelper::CheckIfAllFoldersExists - Folder: {} wasn't created!!! Something failed",
                       path.string());
            return {};
        }
        log::info("SQLiteHelper::CheckIfAllFoldersExists - Folder: {} was created successfully", path.string());
    }
    return folder;
}

std::string creationQuery() {
    std::string query =
        fmt::format("create table if not exists {} ({} integer primary key autoincrement, ", kTable, kIdColumn);
    for (size_t i = 0; i < kTextColumns.size(); ++i) {
        // The separator before column i is nothing for i = 0, ", " for the last (i = 15), and ","
        // otherwise. This gives "os_name text,app_version text,...,screen_height text, model
        // text".
        query += fmt::format("{}{} text", i == 0 ? "" : (i + 1 == kTextColumns.size() ? ", " : ","), kTextColumns[i]);
    }
    return query + ")";
}

std::string insertQuery() {
    std::string columns;
    std::string placeholders;
    for (const auto& column : kTextColumns) {
        columns += (columns.empty() ? "" : ",") + std::string(column);
        placeholders += placeholders.empty() ? "?" : ",?";
    }
    // This gives "insert into crashes (os_name,...,model) values (?,...,?)", with sixteen
    // placeholders.
    return fmt::format("insert into {} ({}) values ({})", kTable, columns, placeholders);
}

int insertCrash(sqlite3* database, const Crash& crash) {
    Statement statement;
    if (const int result = prepare(database, insertQuery(), statement); result != SQLITE_OK) return result;
    for (size_t i = 0; i < kTextFields.size(); ++i) {
        // SQLite parameters count from 1. `crash_id` is never bound, because the autoincrement
        // column assigns it.
        bindText(statement.get(), static_cast<int>(i + 1), crash.*kTextFields[i]);
    }
    return sqlite3_step(statement.get());
}

void readCrash(sqlite3_stmt* statement, Crash& crash) {
    // This relies on "select *" returning "crashid" at column 0, followed by the sixteen texts in
    // table order. An integer id of 7 is read as "7".
    crash.crash_id = columnText(statement, 0);
    for (size_t i = 0; i < kTextFields.size(); ++i) {
        crash.*kTextFields[i] = columnText(statement, static_cast<int>(i + 1));
    }
}

int deleteCrash(sqlite3* database, std::string_view crashId) {
    Statement statement;
    const std::string query = fmt::format("DELETE FROM {} WHERE {} = ?", kTable, kIdColumn);
    if (const int result = prepare(database, query, statement); result != SQLITE_OK) return result;
    bindText(statement.get(), 1, crashId);
    // SQLITE_DONE comes back even when no row matched.
    return sqlite3_step(statement.get());
}

}  // namespace noxa::crashtable
