#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace noxa {

// One row of the running-viewer table as texts; a field is absent when the
// row holds NULL there, and every field is absent when no row matched.
struct RunningViewerRow {
    std::optional<std::string> sessionID;
    std::optional<std::string> status;
    std::optional<std::string> pid;
    std::optional<std::string> nchecks;
};

// The session-state database that the console and the viewers it starts
// share: "processes.db" in Farlink/Data of the user's Library folder, one
// table "running_viewers" with a row per launched session. The console
// creates the file and inserts rows (status "0", no pid, nchecks "0"); a
// viewer sets status "1" with its process id once connected, and "2" when
// its session ends; the console counts its checks in nchecks.
//
// Every statement is built from the table's own column names only; ids and
// values are bound as texts, so "007" stays "007" and no text from a row
// or a launch ever becomes part of a statement. Each operation opens the
// file, runs its one statement and closes it again; SQLite's own file
// locking is the only coordination between the processes.
//
// Threads: any thread; nothing is shared between calls.
namespace RunningViewersTable {

inline constexpr const char* kTable = "running_viewers";
inline constexpr const char* kFileName = "processes.db";
// The longest text taken from a row's field; the viewer process writes the
// file, so a longer one is cut here.
inline constexpr size_t kMaxFieldLength = 256;

// Farlink/Data below `library` (by default the user's Library folder),
// both made when missing; the database path, or none (logged) when a
// folder cannot be made.
std::optional<std::filesystem::path> prepareDatabasePath(const std::filesystem::path& library = {});

// The table's creation statement ("if not exists").
std::string creationStatement();

// Creates the file and the table; false (logged) on an empty path or
// when the file cannot be opened or the statement fails.
bool create(const std::filesystem::path& database);
// Appends a row; false when the file cannot be opened or written.
bool insert(const std::filesystem::path& database, const RunningViewerRow& row);
// The last row of `sessionID`; a row with every field absent when none
// matches; none when the table cannot be read.
std::optional<RunningViewerRow> select(const std::filesystem::path& database, const std::string& sessionID);
// Sets the named columns ("status", "pid", "nchecks") of every row of
// `sessionID`. True also when no row matched and when there is nothing to
// set; false (logged) when the lists differ in length, a name is not one of
// those columns, or the file is missing or cannot be written.
bool update(const std::filesystem::path& database, const std::string& sessionID,
            const std::vector<std::string>& names, const std::vector<std::string>& values);
// Deletes the rows of `sessionID`, or every row.
bool remove(const std::filesystem::path& database, const std::string& sessionID);
bool clear(const std::filesystem::path& database);

}  // namespace RunningViewersTable

}  // namespace noxa
