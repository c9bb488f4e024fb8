/*
 * Keeps crash records in a SQLite file whose path CheckIfAllFoldersExists sets; until it or
 * CreateDB has run, every other operation opens an empty path. Each operation opens its own
 * connection through openFor and logs each step, while the SQL text and the binding of crash
 * fields come from the crash-table helpers, so this class only interprets SQLite result codes and
 * gathers rows.
 */
#include "console/maintenance/SQLiteHelper.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include "noxautils/faultsweep/CrashTable.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

using namespace noxa::crashtable;

// Opens the file for one operation, with its log lines; nothing when it
// cannot be opened.
Database openFor(const std::filesystem::path& path, std::string_view operation) {
    // On failure the result code is only logged and a null Database returned, which every caller
    // tests before use.
    noxa::log::info("SQLiteHelper::{} - Going to open fault sweep db", operation);
    Database database;
    if (const int result = openDatabase(path, database); result != SQLITE_OK) {
        noxa::log::info("SQLiteHelper::{} - Unable to open fault sweep DB: {}", operation, result);
        return nullptr;
    }
    noxa::log::info("SQLiteHelper::{} - Open DB sucessfully", operation);
    return database;
}

}  // namespace

std::string SQLiteHelper::getCreationSQLQuery() { return creationQuery(); }

bool SQLiteHelper::CheckIfAllFoldersExists() {
    const std::filesystem::path folder = crashFolder();
    // An empty crash folder fails here and leaves databasePath_ as it was, so CreateDB stops
    // before opening anything.
    if (folder.empty()) return false;
    databasePath_ = folder / "faultsweep_console.db";
    noxa::log::info("SQLiteHelper::CheckIfAllFoldersExists - Database Path: {}", databasePath_.string());
    return true;
}

bool SQLiteHelper::CreateDB() {
    if (!CheckIfAllFoldersExists()) {
        noxa::log::info("SQLiteHelper::CreateDB - Error creating folders required...");
        return false;
    }
    noxa::log::info("SQLiteHelper::CreateDB - Found DB file...");
    Database database;
    if (openDatabase(databasePath_, database) != SQLITE_OK) {
        noxa::log::info("SQLiteHelper::CreateDB - Unable to open Fault Sweep DB");
        return false;
    }
    noxa::log::info("SQLiteHelper::CreateDB - Open database sucessfully!");
    noxa::log::info("SQLiteHelper::CreateDB - Going to create table...");
    // sqlite3_exec runs the whole creation text without prepare and step; anything but SQLITE_OK
    // fails creation.
    const std::string query = getCreationSQLQuery();
    noxa::log::info("SQLiteHelper::CreateDB - QUERY: {}", query);
    if (const int result = sqlite3_exec(database.get(), query.c_str(), nullptr, nullptr, nullptr);
        result != SQLITE_OK) {
        noxa::log::info("SQLiteHelper::CreateDB - unable to create table: {}", result);
        return false;
    }
    noxa::log::info("SQLiteHelper::CreateDB - Table created successfully");
    return true;
}

bool SQLiteHelper::AddNewCrash(const Crash& crash) {
    const Database database = openFor(databasePath_, "AddNewCrash");
    if (!database) return false;
    noxa::log::info("SQLiteHelper::AddNewCrash - Query: {}\n", insertQuery());
    // insertCrash returns the step result, and only SQLITE_DONE is success. SQLITE_ROW fails too,
    // but no error message is logged for it, since it is not an error code.
    const int result = insertCrash(database.get(), crash);
    if (result != SQLITE_DONE) {
        if (result != SQLITE_ROW) {
            noxa::log::info("SQLiteHelper::AddNewCrash - Error inserting new crash on DB: {}",
                            sqlite3_errmsg(database.get()));
        }
        noxa::log::info("SQLiteHelper::AddNewCrash - Unable to insert new crash on DB - result: {}", result);
        return false;
    }
    noxa::log::info("SQLiteHelper::AddNewCrash - New Crash added to DB sucessfully");
    return true;
}

std::vector<Crash> SQLiteHelper::ReadAllElementsFromDB() {
    const Database database = openFor(databasePath_, "ReadAllElementsFromDB");
    if (!database) return {};
    Statement statement;
    if (const int result = prepare(database.get(), fmt::format("select * from {}", kTable), statement);
        result != SQLITE_OK) {
        noxa::log::info("SQLiteHelper::ReadAllElementsFromDB - Unable to read elements from DB: {}", result);
        return {};
    }
    noxa::log::info("SQLiteHelper::ReadAllElementsFromDB - Got elements successfully...start processing them");
    std::vector<Crash> crashes;
    // Stepping stops at the first result other than SQLITE_ROW, so an error part way through
    // returns the rows read so far rather than an empty list.
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        Crash crash;
        // Each record is initialised before readCrash fills it from the current row.
        crash.InitializeCrash();
        readCrash(statement.get(), crash);
        crashes.push_back(std::move(crash));
    }
    noxa::log::info("SQLiteHelper::ReadAllElementsFromDB - Get {} crashes from DB", crashes.size());
    return crashes;
}

bool SQLiteHelper::DeleteCrash(std::string_view crashId) {
    const Database database = openFor(databasePath_, "DeleteCrash");
    if (!database) return false;
    const int result = deleteCrash(database.get(), crashId);
    // Both SQLITE_DONE and SQLITE_OK count as success.
    if (result != SQLITE_DONE && result != SQLITE_OK) {
        noxa::log::info("SQLiteHelper::DeleteCrash - Error deleting crash on DB: {}", sqlite3_errmsg(database.get()));
        noxa::log::info("SQLiteHelper::DeleteCrash - Unable to delete crash from DB - {}", result);
        return false;
    }
    noxa::log::info("SQLiteHelper::DeleteCrash - Crash deleted from DB successfully");
    return true;
}

}  // namespace console
