#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/faultsweep/Crash.h"

namespace noxa {

// The crash-record database: the table "crashes" in
// Documents/Farlink Files/Faultsweep/faultsweep_agent.db, one row per
// recorded crash, plus the count of failed report attempts per row.
// Every operation opens the file afresh; SQLite's file locking orders
// writers in several processes. Texts are only ever bound as statement
// parameters. The table keeps the newest `kMaxStoredCrashes` rows.
//
// Thread safety: one object per thread; several objects may share the file.
class SQLiteHelper {
public:
    static constexpr int64_t kMaxStoredCrashes = 50;

    // Creates the two folders when missing and sets `databasePath`.
    bool CheckIfAllFoldersExists();
    // Folders, file and table.
    bool CreateDB();
    // Stores the record's 16 texts as a new row and drops the oldest rows
    // beyond the cap.
    bool AddNewCrash(const Crash& crash);
    // Every row, in row order, `crash_id` holding the row number.
    std::vector<Crash> ReadAllElementsFromDB();
    bool DeleteCrash(std::string_view crashId);
    // Counts one failed report of the row; answers the failures so far,
    // or -1 when the count could not be stored.
    int64_t AddFailedAttempt(std::string_view crashId);

    static std::string getCreationSQLQuery();

    const std::filesystem::path& databasePath() const { return databasePath_; }

    int32_t LOGS_ENABLED = 0;

private:
    std::filesystem::path databasePath_;
};

}  // namespace noxa
