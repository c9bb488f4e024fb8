#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "noxautils/runningviewers/RunningViewersTable.h"

namespace viewer {

// The viewer's side of the session-state database that the console keeps:
// "processes.db" in Farlink/Data of the user's Library folder, one row per
// console-launched viewer in the table "running_viewers" (the console
// creates the file, the table and the rows). The viewer only updates the
// status and process id of the row of its own request ID.
//
// Only the table's updatable columns may be named, and every value and the
// request ID are bound as texts, matching the table's text columns: the
// request ID comes from the launch and never becomes part of a statement.
//
// The file, table and statements are the shared RunningViewersTable's.
//
// Threads: one object per thread; the file is shared with the console
// process, and SQLite's own file locking is the only coordination.
class ProcessCommSQLiteHelper {
public:
    static constexpr const char* kTable = noxa::RunningViewersTable::kTable;

    // Makes sure Farlink and Farlink/Data exist below the user's Library
    // folder and sets `databasePath`; false when a folder cannot be made.
    bool CheckIfAllFoldersExists();
    // Sets the named columns of the row whose session_id is `sessionId`.
    // True when the statement ran (also when no row matched) or when there
    // is nothing to set; false, logged, when the lists differ in length,
    // a column is not one of "status", "pid" and "nchecks", or the database
    // cannot be opened or updated.
    bool UpdateSpecificRow(const std::string& sessionId, const std::vector<std::string>& names,
                           const std::vector<std::string>& values);

    const std::filesystem::path& databasePath() const { return databasePath_; }

private:
    std::filesystem::path databasePath_;
};

}  // namespace viewer
