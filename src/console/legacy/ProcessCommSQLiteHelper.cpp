/*
 * Passes each operation on the running-viewer table to RunningViewersTable, together with the
 * stored database path, and returns that call's result. Only CheckIfAllFoldersExists sets the
 * path, either directly or through CreateDB, so one of them must run before the other calls; until
 * then the path is empty. A failed folder check leaves any earlier path in place.
 */
#include "console/legacy/ProcessCommSQLiteHelper.h"

#include "noxautils/log/Log.h"

namespace console {

namespace table = noxa::RunningViewersTable;

bool ProcessCommSQLiteHelper::CheckIfAllFoldersExists() {
    const auto path = table::prepareDatabasePath(library_);
    if (!path) return false;
    databasePath_ = *path;
    return true;
}

bool ProcessCommSQLiteHelper::CreateDB() {
    if (!CheckIfAllFoldersExists()) return false;
    return table::create(databasePath_);
}

bool ProcessCommSQLiteHelper::AddNewSession(const Session& session) {
    return table::insert(databasePath_, session);
}

bool ProcessCommSQLiteHelper::RemoveSession(const std::string& sessionID) {
    return table::remove(databasePath_, sessionID);
}

std::optional<Session> ProcessCommSQLiteHelper::GetSpecificSessionFromDB(const std::string& sessionID) {
    return table::select(databasePath_, sessionID);
}

bool ProcessCommSQLiteHelper::UpdateSpecificRow(const std::string& sessionID, const std::vector<std::string>& names,
                                                const std::vector<std::string>& values) {
    return table::update(databasePath_, sessionID, names, values);
}

bool ProcessCommSQLiteHelper::ClearData() { return table::clear(databasePath_); }

}  // namespace console
