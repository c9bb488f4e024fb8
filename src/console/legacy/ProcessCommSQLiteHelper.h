#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "noxautils/runningviewers/RunningViewersTable.h"

namespace console {

// One row of the running-viewer table, as the classic window's check reads
// it.
using Session = noxa::RunningViewerRow;

// The console's side of the running-viewer table (see RunningViewersTable):
// it creates the file and the table and adds, reads, counts and removes the
// rows of the sessions it launched.
//
// Threads: main thread (the classic window's); the file is shared with the
// viewer processes.
class ProcessCommSQLiteHelper {
public:
    // `library`: the folder holding Farlink/Data; empty: the user's Library
    // folder.
    explicit ProcessCommSQLiteHelper(std::filesystem::path library = {}) : library_(std::move(library)) {}

    static std::string getCreationSQLQuery() { return noxa::RunningViewersTable::creationStatement(); }
    // Makes Farlink/Data when missing and sets `databasePath`.
    bool CheckIfAllFoldersExists();
    // The folders, then the table; false when either fails.
    bool CreateDB();
    bool AddNewSession(const Session& session);
    bool RemoveSession(const std::string& sessionID);
    // The last row of the id; every field absent when none matches; none
    // when the table cannot be read.
    std::optional<Session> GetSpecificSessionFromDB(const std::string& sessionID);
    bool UpdateSpecificRow(const std::string& sessionID, const std::vector<std::string>& names,
                           const std::vector<std::string>& values);
    bool ClearData();

    const std::filesystem::path& databasePath() const { return databasePath_; }

private:
    std::filesystem::path library_;
    std::filesystem::path databasePath_;
};

}  // namespace console
