/*
 * Tests SQLiteHelper, the crash store under Documents/Farlink Files/Faultsweep, both directly and
 * through Faultsweep. The folder is removed before and after each test, so CreateDB starts from
 * nothing and ids begin at 1. The cases cover table creation, texts that round-trip unchanged,
 * deletion by id, keeping only the newest kMaxStoredCrashes rows, a failed-attempt counter per
 * row, and how every call fails before CreateDB.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "noxautils/faultsweep/Faultsweep.h"
#include "noxautils/faultsweep/SQLiteHelper.h"
#include "platform/Paths.h"

using noxa::Crash;
using noxa::Faultsweep;
using noxa::SQLiteHelper;
namespace fs = std::filesystem;

namespace {

// Every stored text of a record, in table order.
std::vector<std::string> storedTexts(const Crash& c) {
    // The sixteen texts follow the column order of the creation query after crashid.
    return {c.os_name,    c.app_version, c.tech_id,   c.tech_name, c.server_id, c.session_id,
            c.error_description, c.error_reason, c.error_line, c.local_date, c.free_ram, c.free_disk,
            c.cpu_used,   c.screen_resolution_w, c.screen_resolution_h, c.model};
}

// Each record gets its own error_reason, so rows can still be told apart once old ones are
// dropped.
Crash numbered(int n) {
    Crash crash;
    crash.InitializeCrash();
    crash.error_reason = "reason " + std::to_string(n);
    return crash;
}

class CrashDatabase : public testing::Test {
protected:
    void SetUp() override { fs::remove_all(platform::Paths::documents() / "Farlink Files"); }
    void TearDown() override { fs::remove_all(platform::Paths::documents() / "Farlink Files"); }
};

}  // namespace

TEST_F(CrashDatabase, CreatesFoldersAndTheTable) {
    SQLiteHelper helper;
    ASSERT_TRUE(helper.CreateDB());
    EXPECT_EQ(helper.databasePath(),
              platform::Paths::documents() / "Farlink Files" / "Faultsweep" / "faultsweep_agent.db");
    EXPECT_TRUE(fs::exists(helper.databasePath()));
    // "if not exists" in the creation query lets a second CreateDB succeed on an existing file.
    EXPECT_TRUE(helper.CreateDB()) << "a second creation finds everything in place";
    EXPECT_EQ(SQLiteHelper::getCreationSQLQuery(),
              "create table if not exists crashes (crashid integer primary key autoincrement, os_name text,"
              "app_version text,tech_id text,tech_name text,server_id text,sessionid text,error_description text,"
              "error_reason text,line text,local_date text,free_ram text,free_disk text,cpu_usage text,"
              "screen_width text,screen_height text, model text)");
}

TEST_F(CrashDatabase, TextsWithQuotesAndSqlRoundTripUnchanged) {
    SQLiteHelper helper;
    ASSERT_TRUE(helper.CreateDB());
    Crash crash;
    crash.InitializeCrash();
    // Quotes, a drop-table fragment, tabs and multibyte text are all stored as data; the second
    // insert and the read that follow work, so the table survives.
    const std::vector<std::string> texts = {
        "14.5.0", "7.1.0", "tech \"one\"", "O'Brien", "srv\", \"x", "sess');drop table crashes;--",
        "at main()\n\tat \"quoted\"", "reason \"with\" quotes", "os_name", "2024-01-02 03:04:05", "123",
        "456", "12%", "1440.000000", "900.000000", "caf\xc3\xa9 \xe2\x80\x9cmodel\xe2\x80\x9d"};
    auto fields = std::vector<std::string*>{&crash.os_name, &crash.app_version, &crash.tech_id, &crash.tech_name,
                                            &crash.server_id, &crash.session_id, &crash.error_description,
                                            &crash.error_reason, &crash.error_line, &crash.local_date,
                                            &crash.free_ram, &crash.free_disk, &crash.cpu_used,
                                            &crash.screen_resolution_w, &crash.screen_resolution_h, &crash.model};
    for (size_t i = 0; i < fields.size(); ++i) *fields[i] = texts[i];
    ASSERT_TRUE(helper.AddNewCrash(crash));
    ASSERT_TRUE(helper.AddNewCrash(numbered(2)));

    const auto stored = helper.ReadAllElementsFromDB();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].crash_id, "1");
    EXPECT_EQ(stored[1].crash_id, "2");
    EXPECT_EQ(storedTexts(stored[0]), texts);
    EXPECT_EQ(stored[0].appType, "") << "the application type is not stored";
}

TEST_F(CrashDatabase, DeleteTakesOnlyTheNamedRow) {
    Faultsweep reporter;
    reporter.InitializeHelper();
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(reporter.AddNewCrash(numbered(i)));
    const auto helper = reporter.helper();
    // An empty id deletes nothing.
    reporter.DeleteCrashByID("");
    EXPECT_EQ(helper->ReadAllElementsFromDB().size(), 3u);
    // The whole text is taken as one id that matches no row, so the call reports success and all
    // three rows stay.
    EXPECT_TRUE(helper->DeleteCrash("1 OR 1=1"));
    EXPECT_EQ(helper->ReadAllElementsFromDB().size(), 3u);
    reporter.DeleteCrashByID("2");
    const auto left = helper->ReadAllElementsFromDB();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].crash_id, "1");
    EXPECT_EQ(left[1].crash_id, "3");
}

TEST_F(CrashDatabase, OnlyTheNewestRowsAreKept) {
    SQLiteHelper helper;
    ASSERT_TRUE(helper.CreateDB());
    // Adding three rows more than the limit drops the three oldest, so the first id kept is "4"
    // and the last row holds the newest reason.
    const int total = static_cast<int>(SQLiteHelper::kMaxStoredCrashes) + 3;
    for (int i = 1; i <= total; ++i) ASSERT_TRUE(helper.AddNewCrash(numbered(i)));
    const auto stored = helper.ReadAllElementsFromDB();
    ASSERT_EQ(stored.size(), static_cast<size_t>(SQLiteHelper::kMaxStoredCrashes));
    EXPECT_EQ(stored.front().crash_id, "4");
    EXPECT_EQ(stored.back().error_reason, "reason " + std::to_string(total));
}

TEST_F(CrashDatabase, FailedAttemptsAreCountedPerRow) {
    SQLiteHelper helper;
    ASSERT_TRUE(helper.CreateDB());
    ASSERT_TRUE(helper.AddNewCrash(numbered(1)));
    // The counter starts at 1 for the row and rises by one on each call.
    EXPECT_EQ(helper.AddFailedAttempt("1"), 1);
    EXPECT_EQ(helper.AddFailedAttempt("1"), 2);
    ASSERT_TRUE(helper.DeleteCrash("1"));
    // The new row gets id 2 and a fresh count, so the count of the deleted row 1 does not carry
    // over.
    ASSERT_TRUE(helper.AddNewCrash(numbered(2)));
    EXPECT_EQ(helper.AddFailedAttempt("2"), 1);
}

TEST_F(CrashDatabase, WithoutADatabasePathEverythingFails) {
    SQLiteHelper helper;
    // Without CreateDB the helper has no database path: writes return false, the read is empty and
    // the counter gives -1.
    EXPECT_FALSE(helper.AddNewCrash(numbered(1)));
    EXPECT_TRUE(helper.ReadAllElementsFromDB().empty());
    EXPECT_FALSE(helper.DeleteCrash("1"));
    EXPECT_EQ(helper.AddFailedAttempt("1"), -1);

    Faultsweep reporter;
    // Faultsweep has no helper until InitializeHelper is called, so adding a crash fails.
    EXPECT_FALSE(reporter.AddNewCrash(numbered(1))) << "no helper yet";
}
