/*
 * Checks how the console tracks launched viewers through the running_viewers table it shares with
 * the viewer process. The RunningViewerCheck fixture opens a controller with no technician and
 * adds sessions to the bar. It edits rows through the controller's helper or directly with sqlite,
 * then calls verifySessionsStatus, which reads each row's status, pid and check count and drops
 * the sessions that ended. RunningViewerTable exercises the helper alone: creating the table,
 * reading and updating rows whose ids and values contain SQL text, and reading back a row after
 * the viewer-side helper updated it.
 */
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "LegacyFixture.h"
#include "console/legacy/ProcessCommSQLiteHelper.h"
#include "viewer/app/config/ProcessCommSQLiteHelper.h"

namespace test::console {
namespace {

using ::console::ProcessCommSQLiteHelper;
using ::console::Session;

// Sets one row's columns by its row number, as a viewer of one of two
// launches of the same request would leave it.
void setRow(const std::filesystem::path& database, int viewerId, const std::string& status, const std::string& pid) {
    // Opens the database file directly and writes by viewer_id, the autoincrement row number. This
    // singles out one row when two rows share a session id, which the helper's calls by session id
    // cannot do.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    const std::string sql = "update running_viewers set status = '" + status + "', pid = '" + pid +
                            "' where viewer_id = " + std::to_string(viewerId);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Collects the request ids of the bar entries, in order.
std::vector<std::string> shownIds(const std::vector<ConsoleSessionsBarCollectionViewObject>& sessions) {
    std::vector<std::string> ids;
    for (const auto& session : sessions) ids.push_back(session.requestID);
    return ids;
}

class RunningViewerCheck : public LegacyTest {
protected:
    // No technician, so no pollers run; checks happen only when a test calls verifySessionsStatus.
    RunningViewerCheck() { open(nullptr); }
    std::vector<std::string> ids() const { return shownIds(controller->sessionsList()); }
    void update(const std::string& id, const std::string& status, const std::string& pid) {
        // Sets status and pid through the same helper the controller reads, failing the test if
        // the update fails.
        ASSERT_TRUE(controller->helper()->UpdateSpecificRow(id, {"status", "pid"}, {status, pid}));
    }
};

TEST_F(RunningViewerCheck, ALaunchJoinsTheBarAndTheTableSelectedAlone) {
    // Each launch adds a bar entry and a row with status 0, an empty pid and 0 checks; only the
    // newest entry is selected.
    controller->AddViewerSession("Ann", "ann@example.com", "101");
    controller->AddViewerSession("Bob", "", "102");
    ASSERT_EQ(view.sessions.size(), 2u);
    EXPECT_FALSE(view.sessions[0].selected);
    EXPECT_TRUE(view.sessions[1].selected);
    const auto row = controller->helper()->GetSpecificSessionFromDB("102");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, "0");
    EXPECT_EQ(row->pid, "");
    EXPECT_EQ(row->nchecks, "0");
    // Becoming the main window again leaves nothing selected.
    controller->windowDidBecomeMain();
    EXPECT_FALSE(view.sessions[1].selected);
}

TEST_F(RunningViewerCheck, TheEleventhCheckDropsAViewerThatNeverReportedAndItsRow) {
    controller->AddViewerSession("Ann", "ann@example.com", "101");
    // Ten checks of a row still at status 0 with no pid raise nchecks to 10 and keep the entry;
    // the eleventh removes it from the list and the view.
    for (int check = 1; check <= 10; ++check) controller->verifySessionsStatus();
    EXPECT_EQ(ids(), std::vector<std::string>{"101"});
    EXPECT_EQ(controller->helper()->GetSpecificSessionFromDB("101")->nchecks, "10");
    controller->verifySessionsStatus();
    EXPECT_TRUE(ids().empty());
    EXPECT_TRUE(view.sessions.empty());
    // The row of a session that left the bar is gone too.
    EXPECT_FALSE(controller->helper()->GetSpecificSessionFromDB("101")->sessionID.has_value());
}

TEST_F(RunningViewerCheck, TheTwoSecondTimerRunsTheCheckWhileThePollersRun) {
    // The fixture's controller is dropped and a signed-in one opened, so the sessions-status timer
    // runs.
    controller.reset();
    open(userData);
    controller->AddViewerSession("Ann", "", "101");
    // Each kSessionsStatusInterval advanced runs one check, so three ticks give a count of 3.
    for (int tick = 0; tick < 3; ++tick) advance(ConsoleController::kSessionsStatusInterval);
    EXPECT_EQ(controller->helper()->GetSpecificSessionFromDB("101")->nchecks, "3");
    // After stopThreads, further ticks leave the count at 3.
    controller->stopThreads();
    for (int tick = 0; tick < 3; ++tick) advance(ConsoleController::kSessionsStatusInterval);
    EXPECT_EQ(controller->helper()->GetSpecificSessionFromDB("101")->nchecks, "3");
}

TEST_F(RunningViewerCheck, RowsThatNeverEndASessionKeepIt) {
    controller->AddViewerSession("A", "", "1");  // status "0" with a pid
    controller->AddViewerSession("B", "", "2");  // status "1" without a pid
    controller->AddViewerSession("C", "", "3");  // status "1", the process runs
    controller->AddViewerSession("D", "", "4");  // a status nobody writes
    update("1", "0", "4242");
    update("2", "1", "");
    update("3", "1", "777");
    update("4", "9", "");
    running = {777};
    // Fifteen checks, more than the eleven that drop a silent row, keep all four entries; row 1,
    // at status 0 with a pid, is not counted at all.
    for (int check = 0; check < 15; ++check) controller->verifySessionsStatus();
    EXPECT_EQ(ids(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(controller->helper()->GetSpecificSessionFromDB("1")->nchecks, "0");
}

TEST_F(RunningViewerCheck, AViewerThatStoppedOrDisconnectedLeavesTheBar) {
    controller->AddViewerSession("A", "", "1");
    controller->AddViewerSession("B", "", "2");
    // Status 1 with a pid not in running ends the session after one probe of that pid; status 2
    // ends it without probing.
    update("1", "1", "5150");
    update("2", "2", "5151");
    controller->verifySessionsStatus();
    EXPECT_TRUE(ids().empty());
    EXPECT_EQ(probed, std::vector<int64_t>{5150});
}

// A process id the viewer process wrote that is not a plain positive
// number names no process of ours: never probed, the session counts as
// ended.
TEST_F(RunningViewerCheck, AProcessIdThatIsNoPlainNumberCountsAsNotRunning) {
    // Covers letters, signs, zero, trailing space or text and a value too large for int64. Each is
    // rejected before probing even though running holds 0, 12 and -1, so probed stays empty and
    // every entry leaves after one check.
    const std::vector<std::string> hostile = {"abc", "-1", "0", "+12", "12 ", "12;kill", "99999999999999999999"};
    for (size_t i = 0; i < hostile.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        controller->AddViewerSession("X", "", id);
        update(id, "1", hostile[i]);
    }
    running = {0, 12, -1};
    controller->verifySessionsStatus();
    EXPECT_TRUE(ids().empty());
    EXPECT_TRUE(probed.empty());
}

TEST_F(RunningViewerCheck, TwoLaunchesOfOneRequestAreJudgedByItsLastRow) {
    // Two launches of request 7 make two rows; setRow relies on them being rows 1 and 2 in insert
    // order.
    controller->AddViewerSession("A", "", "7");
    controller->AddViewerSession("A again", "", "7");
    // The first row ended, the last is still waiting: both stay.
    setRow(database(), 1, "2", "");
    controller->verifySessionsStatus();
    EXPECT_EQ(ids(), (std::vector<std::string>{"7", "7"}));
    // The last row ended: both go.
    setRow(database(), 2, "2", "");
    controller->verifySessionsStatus();
    EXPECT_TRUE(ids().empty());
}

TEST_F(RunningViewerCheck, RemovingTheFirstAndLastOfThreeLeavesTheMiddleOne) {
    controller->AddViewerSession("A", "", "1");
    controller->AddViewerSession("B", "", "2");
    controller->AddViewerSession("C", "", "3");
    // Rows 1 and 3 end with status 2; removing the entries at both ends must keep B and its view
    // entry.
    update("1", "2", "");
    update("3", "2", "");
    controller->verifySessionsStatus();
    ASSERT_EQ(ids(), std::vector<std::string>{"2"});
    EXPECT_EQ(view.sessions.size(), 1u);
    EXPECT_EQ(view.sessions[0].name, "B");
}

TEST_F(RunningViewerCheck, ACountThatIsNoNumberStartsAgainFromNothing) {
    controller->AddViewerSession("A", "", "1");
    // A count that is not a number is read as 0, so the next check stores 1.
    ASSERT_TRUE(controller->helper()->UpdateSpecificRow("1", {"nchecks"}, {"lots"}));
    controller->verifySessionsStatus();
    EXPECT_EQ(controller->helper()->GetSpecificSessionFromDB("1")->nchecks, "1");
}

TEST_F(RunningViewerCheck, AnEntryWithoutRequestIdHasNoRowAndStays) {
    // An empty request id has no row, so the entry survives more than eleven checks.
    controller->AddViewerSession("A", "", "");
    for (int check = 0; check < 12; ++check) controller->verifySessionsStatus();
    EXPECT_EQ(ids(), std::vector<std::string>{""});
}

// MARK: the table

class RunningViewerTable : public LegacyTest {
protected:
    // A helper rooted at the test's library folder, apart from any controller.
    ProcessCommSQLiteHelper helper{folder / "library"};
};

TEST_F(RunningViewerTable, CreatingTwiceKeepsOneTableAndItsRows) {
    ASSERT_TRUE(helper.CreateDB());
    ASSERT_TRUE(helper.AddNewSession(Session{"1", "0", "", "0"}));
    // A second CreateDB keeps the existing rows, since the creation query uses if not exists.
    ASSERT_TRUE(helper.CreateDB());
    EXPECT_EQ(helper.GetSpecificSessionFromDB("1")->status, "0");
    EXPECT_EQ(helper.databasePath(), database());
    EXPECT_EQ(ProcessCommSQLiteHelper::getCreationSQLQuery(),
              "create table if not exists running_viewers (viewer_id integer primary key autoincrement, "
              "session_id text,status text,pid text,nchecks text)");
}

TEST_F(RunningViewerTable, WithoutItsFoldersNothingIsCreated) {
    std::filesystem::create_directories(folder);
    // A plain file where the helper's root folder should be makes CreateDB fail.
    std::ofstream(folder / "blocked") << "a file where the Library folder should be";
    ProcessCommSQLiteHelper blocked{folder / "blocked"};
    EXPECT_FALSE(blocked.CreateDB());
    EXPECT_FALSE(noxa::RunningViewersTable::create({}));
    // Reads of a table that does not exist fail; nothing is made.
    EXPECT_FALSE(blocked.GetSpecificSessionFromDB("1").has_value());
}

TEST_F(RunningViewerTable, IdsAndValuesAreTextsThatNeverChangeTheStatement) {
    ASSERT_TRUE(helper.CreateDB());
    // Ids that look like numbers, SQL or quoting must match only their own row: 007 and 7 are
    // different rows, and the SQL text in an id or value changes no other row.
    const std::vector<std::string> ids = {"007", "7", "1 OR 1=1", "x\"); drop table running_viewers; --",
                                          "o'neil"};
    for (const auto& id : ids) ASSERT_TRUE(helper.AddNewSession(Session{id, "0", "", "0"})) << id;
    ASSERT_TRUE(helper.UpdateSpecificRow("007", {"status", "pid"}, {"1", "0042"}));
    ASSERT_TRUE(helper.UpdateSpecificRow("1 OR 1=1", {"nchecks"}, {"5 OR 1=1"}));
    EXPECT_EQ(helper.GetSpecificSessionFromDB("007")->pid, "0042");
    EXPECT_EQ(helper.GetSpecificSessionFromDB("7")->status, "0");
    EXPECT_EQ(helper.GetSpecificSessionFromDB("1 OR 1=1")->nchecks, "5 OR 1=1");
    EXPECT_EQ(helper.GetSpecificSessionFromDB(ids[3])->sessionID, ids[3]);
    EXPECT_EQ(helper.GetSpecificSessionFromDB("o'neil")->status, "0");
    // An id that differs by a trailing comment matches no row.
    EXPECT_FALSE(helper.GetSpecificSessionFromDB("1 OR 1=1 --")->sessionID.has_value());
    // Removing one id leaves the others, such as the updated status of 007.
    ASSERT_TRUE(helper.RemoveSession("1 OR 1=1"));
    EXPECT_FALSE(helper.GetSpecificSessionFromDB("1 OR 1=1")->sessionID.has_value());
    EXPECT_EQ(helper.GetSpecificSessionFromDB("007")->status, "1");
    // ClearData empties the table.
    ASSERT_TRUE(helper.ClearData());
    EXPECT_FALSE(helper.GetSpecificSessionFromDB("007")->sessionID.has_value());
}

TEST_F(RunningViewerTable, UpdatesNeedOneValuePerKnownColumn) {
    ASSERT_TRUE(helper.CreateDB());
    ASSERT_TRUE(helper.AddNewSession(Session{"1", "0", "", "0"}));
    // Fewer values than columns, the session_id column, or a name that is not a column all fail
    // and leave the row unchanged.
    EXPECT_FALSE(helper.UpdateSpecificRow("1", {"status", "pid"}, {"2"}));
    EXPECT_FALSE(helper.UpdateSpecificRow("1", {"session_id"}, {"2"}));
    EXPECT_FALSE(helper.UpdateSpecificRow("1", {"status = 2 --"}, {"2"}));
    EXPECT_EQ(helper.GetSpecificSessionFromDB("1")->status, "0");
    // Nothing to set, and a row that does not exist, are no failures.
    EXPECT_TRUE(helper.UpdateSpecificRow("1", {}, {}));
    EXPECT_TRUE(helper.UpdateSpecificRow("404", {"status"}, {"2"}));
}

TEST_F(RunningViewerTable, ARowTheConsoleInsertedReadsBackAfterTheViewerUpdatedIt) {
    ASSERT_TRUE(helper.CreateDB());
    ASSERT_TRUE(helper.AddNewSession(Session{"123", "0", "", "0"}));
    // The viewer finds the file below the user's Library folder.
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (folder / "library").c_str(), 1);
    viewer::ProcessCommSQLiteHelper viewerSide;
    const bool found = viewerSide.CheckIfAllFoldersExists();
    if (saved) {
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    ASSERT_TRUE(found);
    ASSERT_EQ(viewerSide.databasePath(), helper.databasePath());
    // The viewer's update of status and pid reads back through the console's helper with the
    // session id and count unchanged.
    ASSERT_TRUE(viewerSide.UpdateSpecificRow("123", {"status", "pid"}, {"1", "31337"}));
    const auto row = helper.GetSpecificSessionFromDB("123");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->sessionID, "123");
    EXPECT_EQ(row->status, "1");
    EXPECT_EQ(row->pid, "31337");
    EXPECT_EQ(row->nchecks, "0");
}

}  // namespace
}  // namespace test::console
