#include "viewer/app/config/ProcessCommSQLiteHelper.h"

#include "noxautils/log/Log.h"
#include "noxautils/runningviewers/RunningViewersTable.h"

namespace viewer {

namespace log = noxa::log;

bool ProcessCommSQLiteHelper::CheckIfAllFoldersExists() {
    const auto path = noxa::RunningViewersTable::prepareDatabasePath();
    if (!path) return false;
    databasePath_ = *path;
    log::info("ProcessCommSQLiteHelper::CheckIfAllFoldersExists - Database Path: {}", databasePath_.string());
    return true;
}

bool ProcessCommSQLiteHelper::UpdateSpecificRow(const std::string& sessionId, const std::vector<std::string>& names,
                                                const std::vector<std::string>& values) {
    // The console creates the file for the viewers it starts and follows;
    // without one no console follows this session. A missing file is not
    // made here.
    return noxa::RunningViewersTable::update(databasePath_, sessionId, names, values);
}

}  // namespace viewer
