/*
 * Tests the viewer's side of a SQLite database it shares with a console. The console creates
 * processes.db and its running_viewers table; the viewer only updates columns of an existing row.
 * ConsoleDatabase plays the console: it opens the file directly to create the table, insert rows
 * and dump them. The fixture makes the folders through the helper and then seeds sessions 123 and
 * 124. Rows are compared as text that includes the stored type of status and pid, so the tests can
 * see that updates keep the text type and touch nothing else.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "support/LogCapture.h"
#include "viewer/app/config/ProcessCommSQLiteHelper.h"

using viewer::ProcessCommSQLiteHelper;
namespace fs = std::filesystem;

namespace {

// The console's side of processes.db: its table and its rows.
class ConsoleDatabase {
public:
    explicit ConsoleDatabase(const fs::path& path) {
        // Opening here creates the file when it is absent, which is the console's part; the helper
        // does not create it.
        sqlite3_open(path.c_str(), &database_);
        exec("create table if not exists running_viewers (viewer_id integer primary key autoincrement, "
             "session_id text,status text,pid text,nchecks text)");
    }
    ~ConsoleDatabase() { sqlite3_close(database_); }

    void addSession(const std::string& id) {
        exec("insert into running_viewers (session_id,status,pid,nchecks) values (\"" + id + "\",\"0\",\"\",\"0\")");
    }
    // Every row as "session_id status pid nchecks", each with its type.
    std::vector<std::string> rows() {
        std::vector<std::string> result;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database_,
                           "select session_id, status, typeof(status), pid, typeof(pid), nchecks from running_viewers "
                           "order by viewer_id",
                           -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            // Six columns: session_id, status and its type, pid and its type, then nchecks. An
            // empty pid yields two spaces in a row, as in "123 0 text  text 0".
            for (int column = 0; column < 6; ++column) {
                if (column > 0) row += " ";
                // Relies on every column being non-NULL, which holds for the seeded rows.
                row += reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            }
            result.push_back(row);
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    void exec(const std::string& sql) {
        // In a void helper, a failing ASSERT_EQ returns from exec only, while the test itself
        // records the failure.
        ASSERT_EQ(sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3* database_ = nullptr;
};

class ProcessCommSQLiteHelperTest : public testing::Test {
protected:
    void SetUp() override {
        // The folders must exist before the console opens a file inside them, and the helper's own
        // check creates them.
        ASSERT_TRUE(helper.CheckIfAllFoldersExists());
        console = std::make_unique<ConsoleDatabase>(helper.databasePath());
        console->addSession("123");
        console->addSession("124");
    }

    void TearDown() override {
        // The console's connection is closed first, so the file is released before its folder is
        // removed.
        console.reset();
        fs::remove_all(platform::Paths::userLibrary() / "Farlink");
    }

    ProcessCommSQLiteHelper helper;
    std::unique_ptr<ConsoleDatabase> console;
    // Both seeded rows as the console left them: status 0 and an empty pid, both stored as text.
    const std::vector<std::string> untouched = {"123 0 text  text 0", "124 0 text  text 0"};
};

}  // namespace

TEST(ProcessCommSQLiteHelperFolders, TheDatabaseLivesInFarlinkDataOfTheUsersLibrary) {
    // Starts without the folder, so the creation log line must come from this helper.
    fs::remove_all(platform::Paths::userLibrary() / "Farlink");
    LogCapture log;
    ProcessCommSQLiteHelper helper;
    ASSERT_TRUE(helper.CheckIfAllFoldersExists());
    const fs::path data = platform::Paths::userLibrary() / "Farlink" / "Data";
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(helper.databasePath(), data / "processes.db");
    EXPECT_TRUE(log.contains("Folder: " + data.string() + " was created successfully"));

    // The console creates the file; the viewer never does. Without one no
    // console follows the session: nothing is written, and that is no error.
    EXPECT_FALSE(helper.UpdateSpecificRow("1", {"status"}, {"2"}));
    EXPECT_FALSE(log.contains("Unable to open session DB"));
    EXPECT_TRUE(log.contains("No session DB at " + helper.databasePath().string()));
    EXPECT_FALSE(fs::exists(helper.databasePath()));
    // A new helper that was never asked to check its folders also returns false and creates no
    // file.
    EXPECT_FALSE(ProcessCommSQLiteHelper().UpdateSpecificRow("1", {"status"}, {"2"}));

    // A database that is there but cannot be opened is a failure.
    fs::create_directory(helper.databasePath());
    EXPECT_FALSE(helper.UpdateSpecificRow("1", {"status"}, {"2"}));
    EXPECT_TRUE(log.contains("ProcessCommSQLiteHelper::UpdateSpecificRow - Unable to open session DB: 14"));
    fs::remove_all(platform::Paths::userLibrary() / "Farlink");
}

TEST_F(ProcessCommSQLiteHelperTest, TheViewerUpdatesItsOwnRowAsTexts) {
    // Values are bound as text, so pid 4711 stays of type text. A later update of status alone
    // leaves pid as it was.
    EXPECT_TRUE(helper.UpdateSpecificRow("123", {"status", "pid"}, {"1", "4711"}));
    EXPECT_EQ(console->rows(), (std::vector<std::string>{"123 1 text 4711 text 0", untouched[1]}));
    EXPECT_TRUE(helper.UpdateSpecificRow("123", {"status"}, {"2"}));
    EXPECT_EQ(console->rows().front(), "123 2 text 4711 text 0");
}

TEST_F(ProcessCommSQLiteHelperTest, ARequestIdNeverBecomesPartOfTheStatement) {
    // Each id is bound as a value and not spliced into the statement, so none of these matches row
    // 123 or alters the table.
    for (const std::string id : {"1 OR 1=1", "123 OR 1=1", "123; drop table running_viewers", "'123'", "999"}) {
        SCOPED_TRACE(id);
        // Matching no row is not an error.
        EXPECT_TRUE(helper.UpdateSpecificRow(id, {"status", "pid"}, {"1", "4711"}));
        EXPECT_EQ(console->rows(), untouched);
    }
}

TEST_F(ProcessCommSQLiteHelperTest, BadColumnListsChangeNothingAndFail) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> values;
    };
    // The refused lists are: unequal counts of names and values, no names for one value, the
    // session_id column, a name carrying SQL, and viewer_id alongside a valid name. Each returns
    // false, logs, and leaves both rows as seeded.
    const Case refused[] = {
        {{"status", "pid"}, {"1"}},
        {{}, {"1"}},
        {{"session_id"}, {"124"}},
        {{"status = 9 where 1=1 --"}, {"1"}},
        {{"status", "viewer_id"}, {"1", "9"}},
    };
    for (const Case& c : refused) {
        LogCapture log;
        EXPECT_FALSE(helper.UpdateSpecificRow("123", c.names, c.values));
        EXPECT_EQ(console->rows(), untouched);
        ASSERT_FALSE(log.lines().empty());
    }
    // Nothing asked, nothing done.
    EXPECT_TRUE(helper.UpdateSpecificRow("123", {}, {}));
    // nchecks is writable, so the names above were refused for what they are, not because no
    // column may be changed.
    EXPECT_TRUE(helper.UpdateSpecificRow("123", {"nchecks"}, {"5"}));
    EXPECT_EQ(console->rows().front(), "123 0 text  text 5");
}
