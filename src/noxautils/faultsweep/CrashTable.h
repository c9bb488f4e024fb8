#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "noxautils/faultsweep/Crash.h"

struct sqlite3;
struct sqlite3_stmt;

namespace noxa::crashtable {

// The table "crashes" as both programs keep it, each in a file of its own:
// "crashid" and the record's sixteen texts, in table order. Every text is
// bound as a statement parameter, never written into a statement.
inline constexpr std::string_view kTable = "crashes";
inline constexpr std::string_view kIdColumn = "crashid";
inline constexpr std::array<std::string_view, 16> kTextColumns = {
    "os_name",   "app_version", "tech_id",    "tech_name", "server_id",  "sessionid",    "error_description",
    "error_reason", "line",     "local_date", "free_ram",  "free_disk",  "cpu_usage",    "screen_width",
    "screen_height", "model"};
inline constexpr std::array<std::string Crash::*, 16> kTextFields = {
    &Crash::os_name,    &Crash::app_version, &Crash::tech_id,          &Crash::tech_name,
    &Crash::server_id,  &Crash::session_id,  &Crash::error_description, &Crash::error_reason,
    &Crash::error_line, &Crash::local_date,  &Crash::free_ram,          &Crash::free_disk,
    &Crash::cpu_used,   &Crash::screen_resolution_w, &Crash::screen_resolution_h, &Crash::model};

struct CloseDatabase {
    void operator()(sqlite3* database) const;
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Opens (creating) the file; SQLite's result code. An empty path (the
// folders could not be made) opens nothing.
int openDatabase(const std::filesystem::path& path, Database& database);
int prepare(sqlite3* database, std::string_view query, Statement& statement);
void bindText(sqlite3_stmt* statement, int index, std::string_view text);

// Documents/"Farlink Files"/"Faultsweep", each folder made when missing,
// with the log lines of SQLiteHelper::CheckIfAllFoldersExists; empty when
// one cannot be made.
std::filesystem::path crashFolder();

// "create table if not exists crashes (crashid integer primary key
// autoincrement, os_name text,... text, model text)".
std::string creationQuery();
// The insert statement, its sixteen values as parameters.
std::string insertQuery();
// Inserts one record's sixteen texts; SQLite's result (SQLITE_DONE on success).
int insertCrash(sqlite3* database, const Crash& crash);
// The row the statement stands on, into `crash` ("crashid" as text).
void readCrash(sqlite3_stmt* statement, Crash& crash);
// Deletes the row whose "crashid" equals the text (a non-number matches
// nothing); SQLite's result.
int deleteCrash(sqlite3* database, std::string_view crashId);

}  // namespace noxa::crashtable
