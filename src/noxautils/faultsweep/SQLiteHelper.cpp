/*
 * Stores crash records for the reporter in one SQLite file, in two tables keyed by the same crash
 * id. "crashes" holds the records and "crash_attempts" holds the failed send counts. CreateDB must
 * run first, because it sets `databasePath_` through CheckIfAllFoldersExists. Until then the path
 * is empty, and every operation fails at opening the file. Each public operation opens its own
 * connection and closes it when its `Database` goes out of scope, so no connection is shared
 * between calls or threads.
 */
#include "noxautils/faultsweep/SQLiteHelper.h"

#include <sqlite3.h>

#include <array>
#include <memory>

#include <fmt/format.h>

#include "noxautils/faultsweep/CrashTable.h"
#include "noxautils/log/Log.h"
#include "platform/Paths.h"

namespace noxa {

namespace {

namespace fs = std::filesystem;
using namespace crashtable;

// Failed report attempts per crash row, so that a report the service never
// takes is given up after a few starts.
constexpr std::string_view kAttemptsTableQuery =
    "create table if not exists crash_attempts (crashid integer primary key, attempts integer not null)";

// Opens the file for one operation, with the operation's log lines;
// nothing when it cannot be opened.
Database openFor(const fs::path& path, std::string_view operation) {
    log::info("SQLiteHelper::{} - Going to open faultsweep db", operation);
    Database database;
    // The SQLite result code is logged, and the caller only sees a null connection.
    if (const int result = openDatabase(path, database); result != SQLITE_OK) {
        log::error("SQLiteHelper::{} - Unable to open faultsweep DB: {}", operation, result);
        return nullptr;
    }
    log::info("SQLiteHelper::{} - Open DB sucessfully", operation);
    return database;
}

// Runs one statement whose only parameter is a crash id; SQLite's result.
int runWithId(sqlite3* database, std::string_view query, std::string_view crashId) {
    Statement statement;
    if (const int result = prepare(database, query, statement); result != SQLITE_OK) return result;
    // Used for the attempt count, whose result DeleteCrash does not check.
    bindText(statement.get(), 1, crashId);
    return sqlite3_step(statement.get());
}

// Keeps the newest rows; answers how many rows were dropped.
int dropOldRows(sqlite3* database) {
    Statement statement;
    // Autoincrement ids grow, so the highest ids are the newest. For example, with ids 1 to N+2
    // and a limit of N, rows 1 and 2 are deleted and 2 is returned.
    const std::string query = fmt::format(
        "delete from {0} where {1} not in (select {1} from {0} order by {1} desc limit ?)", kTable, kIdColumn);
    // A failure here drops nothing and reports 0. The caller still treats its insert as done.
    if (prepare(database, query, statement) != SQLITE_OK) return 0;
    sqlite3_bind_int64(statement.get(), 1, SQLiteHelper::kMaxStoredCrashes);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) return 0;
    // The change count is read before the next statement, which would replace it.
    const int dropped = sqlite3_changes(database);
    // Attempt counts whose crash row is gone are removed as well. The result of this delete is not
    // checked.
    sqlite3_exec(database, "delete from crash_attempts where crashid not in (select crashid from crashes)", nullptr,
                 nullptr, nullptr);
    return dropped;
}

}  // namespace

bool SQLiteHelper::CheckIfAllFoldersExists() {
    const fs::path folder = crashFolder();
    if (folder.empty()) return false;
    // Every later operation opens this file.
    databasePath_ = folder / "faultsweep_agent.db";
    log::info("SQLiteHelper::CheckIfAllFoldersExists - Database Path: {}", databasePath_.string());
    return true;
}

std::string SQLiteHelper::getCreationSQLQuery() { return creationQuery(); }

bool SQLiteHelper::CreateDB() {
    if (!CheckIfAllFoldersExists()) {
        log::error("SQLiteHelper::CreateDB - Error creating folders required...");
        return false;
    }
    log::info("SQLiteHelper::CreateDB - Found DB file...");
    Database database;
    if (openDatabase(databasePath_, database) != SQLITE_OK) {
        log::error("SQLiteHelper::CreateDB - Unable to open Faultsweep DB");
        return false;
    }
    log::info("SQLiteHelper::CreateDB - Open database sucessfully!");
    log::info("SQLiteHelper::CreateDB - Going to create table...");
    const std::string query = getCreationSQLQuery();
    log::debug("SQLiteHelper::CreateDB - QUERY: {}", query);
    // Both statements use "if not exists", so running CreateDB again keeps the existing rows. The
    // attempts table is only created once the crashes table exists.
    int result = sqlite3_exec(database.get(), query.c_str(), nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_exec(database.get(), std::string(kAttemptsTableQuery).c_str(), nullptr, nullptr, nullptr);
    }
    if (result != SQLITE_OK) {
        log::error("SQLiteHelper::CreateDB - unable to create table: {}", result);
        return false;
    }
    log::info("SQLiteHelper::CreateDB - Table created successfully");
    return true;
}

bool SQLiteHelper::AddNewCrash(const Crash& crash) {
    const Database database = openFor(databasePath_, "AddNewCrash");
    if (!database) return false;
    log::debug("SQLiteHelper::AddNewCrash - Query: {}\n", insertQuery());
    const int result = insertCrash(database.get(), crash);
    if (result != SQLITE_DONE && result != SQLITE_ROW) {
        log::error("SQLiteHelper::AddNewCrash - Error inserting new crash on DB: {}", sqlite3_errmsg(database.get()));
    }
    // Only SQLITE_DONE counts as an insert.
    if (result != SQLITE_DONE) {
        log::error("SQLiteHelper::AddNewCrash - Unable to insert new crash on DB - result: {}", result);
        return false;
    }
    log::info("SQLiteHelper::AddNewCrash - New Crash added to DB sucessfully");
    // Old rows are only pruned after a successful insert, so the table can hold at most
    // kMaxStoredCrashes records plus whatever was there before.
    if (const int dropped = dropOldRows(database.get()); dropped > 0) {
        log::info("SQLiteHelper::AddNewCrash - Removed {} old crashes from DB", dropped);
    }
    return true;
}

std::vector<Crash> SQLiteHelper::ReadAllElementsFromDB() {
    const Database database = openFor(databasePath_, "ReadAllElementsFromDB");
    if (!database) return {};
    Statement statement;
    if (const int result = prepare(database.get(), fmt::format("select * from {}", kTable), statement);
        result != SQLITE_OK) {
        log::error("SQLiteHelper::ReadAllElementsFromDB - Unable to read elements from DB: {}", result);
        return {};
    }
    log::info("SQLiteHelper::ReadAllElementsFromDB - Got elements successfully...start processing them");
    std::vector<Crash> crashes;
    // Reading stops at the first step that gives no row, so a step error ends the list with the
    // rows read so far.
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        Crash crash;
        crash.LOGS_ENABLED = LOGS_ENABLED;
        // All texts are emptied before the row's columns are read in. `appType` is not a column,
        // so it stays as a default Crash has it.
        crash.InitializeCrash();
        readCrash(statement.get(), crash);
        crashes.push_back(std::move(crash));
    }
    log::info("SQLiteHelper::ReadAllElementsFromDB - Get {} crashes from DB", crashes.size());
    return crashes;
}

bool SQLiteHelper::DeleteCrash(std::string_view crashId) {
    const Database database = openFor(databasePath_, "DeleteCrash");
    if (!database) return false;
    const int result = deleteCrash(database.get(), crashId);
    // An id that matches no row still gives SQLITE_DONE and counts as deleted.
    if (result != SQLITE_DONE) {
        log::error("SQLiteHelper::DeleteCrash - Error deleting crash on DB: {}", sqlite3_errmsg(database.get()));
        log::error("SQLiteHelper::DeleteCrash - Unable to delete crash from DB - {}", result);
        return false;
    }
    // The crash row goes first, and its attempt count follows. The attempt delete's result is
    // ignored.
    runWithId(database.get(), "DELETE FROM crash_attempts WHERE crashid = ?", crashId);
    log::info("SQLiteHelper::DeleteCrash - Crash deleted from DB successfully");
    return true;
}

int64_t SQLiteHelper::AddFailedAttempt(std::string_view crashId) {
    const Database database = openFor(databasePath_, "AddFailedAttempt");
    if (!database) return -1;
    Statement statement;
    // The first failure stores 1, and each later one adds 1. "returning" gives the new count, so
    // the third failure returns 3.
    const std::string_view query =
        "insert into crash_attempts (crashid, attempts) values (?, 1) "
        "on conflict(crashid) do update set attempts = attempts + 1 returning attempts";
    if (prepare(database.get(), query, statement) != SQLITE_OK) {
        log::error("SQLiteHelper::AddFailedAttempt - Unable to count attempt: {}", sqlite3_errmsg(database.get()));
        return -1;
    }
    bindText(statement.get(), 1, crashId);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
        log::error("SQLiteHelper::AddFailedAttempt - Unable to count attempt: {}", sqlite3_errmsg(database.get()));
        return -1;
    }
    // A failure at any step gives -1 instead of a count.
    return sqlite3_column_int64(statement.get(), 0);
}

}  // namespace noxa
