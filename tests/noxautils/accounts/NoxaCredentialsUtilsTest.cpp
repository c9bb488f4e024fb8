/*
 * Tests the login-record and password checks of NoxaCredentialsUtils against a utmp file and a PAM
 * service that each test builds in a temporary folder. The LoginRecords fixture appends raw utmpx
 * records, so each test controls exactly which users, terminals, record types and pids the
 * functions see. The password test writes a PAM service file whose rules accept only root with one
 * fixed password.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <utmpx.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "noxautils/accounts/NoxaCredentialsUtils.h"

using noxa::NoxaCredentialsUtils;
namespace fs = std::filesystem;

namespace {

// A pid that no process has: far above any kernel's pid limit.
constexpr pid_t kGonePid = 0x7ffffff0;

// Each test gets its own temporary folder, removed with everything in it afterwards.
class LoginRecords : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "accounts-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why the pattern is a writable string.
        folder_ = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Defaults give a live user session owned by the test's own process, so a record counts as
    // alive unless the type or pid says otherwise.
    void add(const char* user, const char* line, short type = USER_PROCESS, pid_t pid = getpid()) {
        utmpx record{};
        record.ut_type = type;
        record.ut_pid = pid;
        // utmpx fields are fixed width, so a name that fills the field is stored without a closing
        // NUL.
        std::strncpy(record.ut_user, user, sizeof record.ut_user);
        std::strncpy(record.ut_line, line, sizeof record.ut_line);
        // Opened in append mode, so the records end up in the order of the calls.
        std::ofstream(records(), std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(&record), sizeof record);
    }
    fs::path records() const { return folder_ / "utmp"; }

    fs::path folder_;
};

}  // namespace

TEST_F(LoginRecords, LiveSessionsListedSortedWithoutSetupUserOrStaleRecords) {
    add("root", "pts/0");
    add("bob", "pts/1");
    add("_mbsetupuser", "pts/5");
    add("carol", "pts/2", DEAD_PROCESS);
    add("dave", "pts/3", USER_PROCESS, kGonePid);
    add("nosuchaccount-x", "tty1");
    add("bob", "pts/4");
    // Sorted with duplicates kept; the setup user, the DEAD_PROCESS record and the record whose
    // pid has no process are left out.
    EXPECT_EQ(NoxaCredentialsUtils::currentLoggedUsers(records()),
              (std::vector<std::string>{"bob", "bob", "nosuchaccount-x", "root"}));
    // Only names with an account give an id.
    EXPECT_EQ(NoxaCredentialsUtils::currentLoggedUsersPID(records()), (std::vector<uid_t>{0}));
    // The console user is the first login on a local seat; it has no home.
    EXPECT_EQ(NoxaCredentialsUtils::loggedUserName(records()), "nosuchaccount-x");
    // The console user has no account, so there is no home to report.
    EXPECT_EQ(NoxaCredentialsUtils::loggedUserHomeDirectory(records()), "invalid dir");
}

TEST_F(LoginRecords, ConsoleUserAndHome) {
    add("bob", "pts/0");
    // A pts terminal is not a local seat, so bob alone gives no console user; ":0" is one.
    EXPECT_EQ(NoxaCredentialsUtils::loggedUserName(records()), "");
    add("root", ":0");
    EXPECT_EQ(NoxaCredentialsUtils::loggedUserName(records()), "root");
    EXPECT_EQ(NoxaCredentialsUtils::loggedUserHomeDirectory(records()), "/root");
}

TEST_F(LoginRecords, MissingRecordsGiveNobody) {
    // A records file that does not exist gives the empty results, not an error.
    EXPECT_TRUE(NoxaCredentialsUtils::currentLoggedUsers(records()).empty());
    EXPECT_EQ(NoxaCredentialsUtils::loggedUserName(records()), "");
    EXPECT_EQ(NoxaCredentialsUtils::loggedUserHomeDirectory(records()), "invalid dir");
}

TEST_F(LoginRecords, PasswordsAreJudgedByThePamService) {
    // A service that accepts root with the password "s3cret \"x\"" only:
    // pam_exec hands the password to cmp on standard input.
    const fs::path expected = folder_ / "expected";
    // Written without a newline, so cmp matches only the exact password text.
    std::ofstream(expected, std::ios::binary) << "s3cret \"x\"";
    const fs::path config = folder_ / "pam.d";
    fs::create_directories(config);
    // The file name is the service name, so PamService finds the rules under `config`;
    // pam_succeed_if rejects every user but root before the password check.
    std::ofstream(config / "farlink-test")
        << "auth requisite pam_succeed_if.so quiet user = root\n"
        << "auth required pam_exec.so quiet expose_authtok /usr/bin/cmp -s - " << expected.string() << "\n"
        << "account required pam_permit.so\n";
    const noxa::PamService service{"farlink-test", config};

    EXPECT_TRUE(NoxaCredentialsUtils::checkRootPassword("s3cret \"x\"", service));
    EXPECT_TRUE(NoxaCredentialsUtils::checkUserCredentialsWithUsername("root", "s3cret \"x\"", service));
    EXPECT_FALSE(NoxaCredentialsUtils::checkRootPassword("wrong", service));
    // An empty password fails like a wrong one.
    EXPECT_FALSE(NoxaCredentialsUtils::checkRootPassword("", service));
    // The right password still fails for another user, because of the requisite user rule.
    EXPECT_FALSE(NoxaCredentialsUtils::checkUserCredentialsWithUsername("daemon", "s3cret \"x\"", service));
    // A service name with no file under `config` rejects even the right password.
    EXPECT_FALSE(NoxaCredentialsUtils::checkRootPassword("s3cret \"x\"", {"no-such-service", config}));
}
