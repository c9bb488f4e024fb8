#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/maintenance/Crash.h"

namespace console {

// The console's crash records: the table "crashes" in
// Documents/Farlink Files/Faultsweep/faultsweep_console.db, a file of its
// own beside the viewer's. Every operation opens the file afresh and binds
// every value as a statement parameter, so a text holding quotes or SQL is
// stored as it is and an id can only name a row.
//
// Thread safety: one object per thread; SQLite's file locking orders
// several objects on the one file.
class SQLiteHelper {
public:
    static std::string getCreationSQLQuery();
    // Creates the two folders when missing and sets `databasePath`.
    bool CheckIfAllFoldersExists();
    // Folders, file and table.
    bool CreateDB();
    bool AddNewCrash(const Crash& crash);
    // Every row in table order, `crash_id` holding the row's id; empty when
    // nothing can be read.
    std::vector<Crash> ReadAllElementsFromDB();
    bool DeleteCrash(std::string_view crashId);

    const std::filesystem::path& databasePath() const { return databasePath_; }

private:
    std::filesystem::path databasePath_;
};

}  // namespace console
