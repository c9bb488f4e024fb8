/*
 * Tests NoxaInstaller and Uninstaller against a throw-away tree under the home folder, with
 * commands going to a recording runner. The fixture's NoxaInstaller::System supplies the runner,
 * the logged-in user ids, the running loader pids and the layout of the applications and loaders
 * folders. The loader lookup also records which loader id it was asked for. The tests check the
 * order of stop and kill commands, which installs and unit links go, how exit status decides
 * success, how session types map to installer types, and that the silent uninstall exits with
 * status 0.
 */
#include <gtest/gtest.h>

#include <pwd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "support/LogCapture.h"
#include "viewer/app/config/CommandRunner.h"
#include "viewer/app/launch/NoxaInstaller.h"
#include "viewer/app/launch/Uninstaller.h"

using viewer::CommandRunner;
using viewer::NoxaInstaller;
using viewer::Uninstaller;
namespace fs = std::filesystem;

namespace {

// Records each command as one line and answers with a scripted result.
class RecordingRunner : public CommandRunner {
public:
    // Scripted results are matched on the first argument only, so every systemctl call shares one
    // result. Unscripted commands get the default of status 0 and no output.
    Result run(const std::vector<std::string>& arguments) override {
        std::string line;
        // Joining with single blanks gives the exact text the tests compare against.
        for (const auto& argument : arguments) line += (line.empty() ? "" : " ") + argument;
        commands.push_back(line);
        const auto scripted = results.find(arguments.front());
        return scripted != results.end() ? scripted->second : Result{true, 0, ""};
    }
    std::vector<std::string> commands;
    std::map<std::string, Result> results;
};

std::string nameOf(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    // An id with no account gives an empty name.
    return entry ? entry->pw_name : "";
}

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // Any content will do, because the tests only check whether the file exists.
    std::ofstream(path) << "x";
}

// An installed system in a temporary tree: the applications folder, the
// loaders folder with enabling links, logged-in users and running loaders.
class UninstallTest : public testing::Test {
protected:
    void SetUp() override {
        // Clears anything left under root before the test starts.
        fs::remove_all(root);
        system.runner = &runner;
        // The lambdas read the fixture members on each call, so a test can set users and loaders
        // after SetUp.
        system.loggedUsers = [this] { return users; };
        system.runningLoaders = [this](const std::string& id) {
            askedLoader = id;
            return loaders;
        };
        // The first path is the applications folder and the second the loaders folder, standing
        // where /opt and /etc/systemd/user stand without a System.
        system.layout = {root / "opt", root / "etc/systemd/user"};
    }
    void TearDown() override { fs::remove_all(root); }

    // Makes a unit file plus the default.target.wants link that enables it.
    void installUnit(const std::string& unit) {
        touch(system.layout.loadersFolder / unit);
        fs::create_directories(system.layout.loadersFolder / "default.target.wants");
        fs::create_symlink(system.layout.loadersFolder / unit,
                           system.layout.loadersFolder / "default.target.wants" / unit);
    }

    // Under the home folder, so the tree can be written without special rights.
    const fs::path root = platform::Paths::home() / "installed";
    RecordingRunner runner;
    NoxaInstaller::System system;
    std::vector<uid_t> users;
    std::vector<pid_t> loaders;
    std::string askedLoader;
};

}  // namespace

TEST(NoxaInstaller, EachViewerTypeNamesItsInstallsAndLoaders) {
    struct Case {
        int64_t type;
        std::vector<std::string> appNames;
        std::string loader;
        std::string legacyUnit;
    };
    // Each valid type gives its install folder names and a loader id. The current unit is the
    // loader id plus ".service", and the legacy unit has a name of its own.
    const Case cases[] = {
        {0, {"farlink-viewer", "farlink-viewer for Hubfold"}, "com.quenda.farlink.NoxaViewerLoaderHF",
         "NoxaViewerHubfoldLoader.service"},
        {1, {"farlink-viewer", "farlink-viewer for TOVAN"}, "com.quenda.farlink.noxaviewerloader",
         "NoxaViewerSteerwellLoader.service"},
        {2, {"Farlink End User Viewer", "Noxa End User Viewer", "End-User Viewer"},
         "com.quenda.farlink.noxaviewerloaderend", "NoxaViewerEndUserLoader.service"},
    };
    for (const Case& c : cases) {
        const auto installer = NoxaInstaller::initWithViewerType(c.type);
        ASSERT_TRUE(installer);
        EXPECT_EQ(installer->appNames, c.appNames);
        EXPECT_EQ(installer->loaderBundleId, c.loader);
        // Without a System the real folders are used.
        EXPECT_EQ(installer->applicationsFolder, fs::path("/opt"));
        EXPECT_EQ(installer->fullPlistPath, fs::path("/etc/systemd/user") / (c.loader + ".service"));
        EXPECT_EQ(installer->fullLegacyPlistPath, fs::path("/etc/systemd/user") / c.legacyUnit);
    }
    // Types outside 0 to 2 give no installer.
    EXPECT_EQ(NoxaInstaller::initWithViewerType(3), nullptr);
    EXPECT_EQ(NoxaInstaller::initWithViewerType(-1), nullptr);
}

TEST_F(UninstallTest, LoadersStopPerUserBeforeAnyIsKilledThenInstallsAndUnitsGo) {
    const std::string first = nameOf(0);
    const std::string second = nameOf(1);
    // Commands name users by account name, so both ids need accounts.
    if (first.empty() || second.empty()) GTEST_SKIP() << "needs accounts for user ids 0 and 1";
    // A logged-in id without an account is passed over.
    users = {0, 424242, 1};
    loaders = {4321, 4322};
    // Installs and units of two flavours, to show that type 0 removes only its own.
    touch(system.layout.applicationsFolder / "farlink-viewer for Hubfold" / "bin" / "farlink-viewer");
    touch(system.layout.applicationsFolder / "farlink-viewer for TOVAN" / "bin" / "farlink-viewer");
    installUnit("com.quenda.farlink.NoxaViewerLoaderHF.service");
    installUnit("NoxaViewerHubfoldLoader.service");
    installUnit("com.quenda.farlink.noxaviewerloader.service");

    LogCapture log;
    const auto installer = NoxaInstaller::initWithViewerType(0, system);
    installer->uninstall();

    const std::string legacy = "NoxaViewerHubfoldLoader.service";
    const std::string current = "com.quenda.farlink.NoxaViewerLoaderHF.service";
    // All stops come first, user by user in logged-in order and legacy unit before current, and
    // only then is each pid killed. Id 424242 gives no command.
    EXPECT_EQ(runner.commands, (std::vector<std::string>{
                                   "systemctl --user --machine=" + first + "@.host stop " + legacy,
                                   "systemctl --user --machine=" + first + "@.host stop " + current,
                                   "systemctl --user --machine=" + second + "@.host stop " + legacy,
                                   "systemctl --user --machine=" + second + "@.host stop " + current,
                                   "kill -9 4321",
                                   "kill -9 4322",
                               }));
    // Running loaders are looked up by the loader id without ".service".
    EXPECT_EQ(askedLoader, "com.quenda.farlink.NoxaViewerLoaderHF");
    EXPECT_TRUE(log.contains("No account for logged-in user id 424242"));

    const auto& layout = system.layout;
    EXPECT_FALSE(fs::exists(layout.applicationsFolder / "farlink-viewer for Hubfold"));
    EXPECT_TRUE(log.contains("Viewer 'farlink-viewer for Hubfold' deleted successfully"));
    // Not installed: passed over quietly.
    EXPECT_FALSE(log.contains("Viewer 'farlink-viewer' deleted"));
    EXPECT_FALSE(log.contains("Can't remove item"));
    for (const std::string& unit : {legacy, current}) {
        // symlink_status makes a dangling link still count as present.
        EXPECT_FALSE(fs::exists(fs::symlink_status(layout.loadersFolder / unit))) << unit;
        EXPECT_FALSE(fs::exists(fs::symlink_status(layout.loadersFolder / "default.target.wants" / unit))) << unit;
    }
    // Another flavour's install and loader stay.
    EXPECT_TRUE(fs::exists(layout.applicationsFolder / "farlink-viewer for TOVAN"));
    EXPECT_TRUE(fs::exists(layout.loadersFolder / "com.quenda.farlink.noxaviewerloader.service"));
}

TEST_F(UninstallTest, WithoutLoggedInUsersLoadersAreStillKilledAndFilesRemoved) {
    loaders = {77};
    installUnit("com.quenda.farlink.noxaviewerloader.service");
    NoxaInstaller::initWithViewerType(1, system)->uninstall();
    // With no users there is nothing to stop, so the kill is the only command.
    EXPECT_EQ(runner.commands, std::vector<std::string>{"kill -9 77"});
    // The unit file goes even though no stop ran.
    EXPECT_FALSE(fs::exists(system.layout.loadersFolder / "com.quenda.farlink.noxaviewerloader.service"));

    LogCapture log;
    loaders.clear();
    runner.commands.clear();
    NoxaInstaller::initWithViewerType(1, system)->uninstall();
    // With no pids, nothing is run at all.
    EXPECT_TRUE(runner.commands.empty());
    EXPECT_TRUE(log.contains("No running loaders found..."));
}

TEST_F(UninstallTest, CommandsSucceedByExitStatusNotByOutput) {
    users = {0};
    loaders = {55};
    // A stop that prints a notice but exits 0 worked; a kill that prints
    // nothing but exits 1 did not.
    runner.results["systemctl"] = {true, 0, "notice"};
    runner.results["kill"] = {true, 1, ""};
    LogCapture log;
    NoxaInstaller::initWithViewerType(0, system)->uninstall();
    EXPECT_TRUE(log.contains("NoxaInstaller::loadUnloadLoader - Success!"));
    EXPECT_FALSE(log.contains("NoxaInstaller::loadUnloadLoader - Failed"));
    EXPECT_TRUE(log.contains("Failed to kill loader with pid 55"));
    EXPECT_FALSE(log.contains("Killed loader successfully"));

    // A result whose first field is false and whose status is -1 also counts as a failed stop.
    runner.results["systemctl"] = {false, -1, ""};
    NoxaInstaller::initWithViewerType(0, system)->uninstall();
    EXPECT_TRUE(log.contains("NoxaInstaller::loadUnloadLoader - Failed"));
}

TEST(Uninstaller, SessionTypesMapToInstallerTypes) {
    // Session types 0, 3 and 6 share installer type 0, 5 maps to 1 and 2 to 2. The others,
    // including both ends of the range from -1 to 8, have no installer type.
    const std::pair<int64_t, std::optional<int64_t>> map[] = {
        {-1, std::nullopt}, {0, 0}, {1, std::nullopt}, {2, 2}, {3, 0},
        {4, std::nullopt},  {5, 1}, {6, 0},            {7, std::nullopt}, {8, std::nullopt},
    };
    for (const auto& [sessionType, installerType] : map) {
        // Streaming the session type names the failing entry.
        EXPECT_EQ(Uninstaller::installerViewerType(sessionType), installerType) << sessionType;
    }
}

TEST_F(UninstallTest, TheUninstallNeedsRootAndAKnownFlavour) {
    users = {0};
    {
        LogCapture log;
        // The first option is the root flag; with it false, nothing is run.
        Uninstaller::uninstall(5, {false, system});
        EXPECT_TRUE(log.contains("Uninstaller::silentUninstall - Error, must run as root"));
        EXPECT_TRUE(runner.commands.empty());
    }
    {
        LogCapture log;
        // Session type 7 has no installer type, so it is refused before any command.
        Uninstaller::uninstall(7, {true, system});
        EXPECT_TRUE(log.contains("Uninstaller::silentUninstall - Unknown viewer type"));
        EXPECT_TRUE(log.contains("Uninstaller::silentUninstall - Can't uninstall viewer with given session type"));
        EXPECT_TRUE(runner.commands.empty());
    }
    // Session type 5 maps to installer type 1, whose legacy unit is stopped first for user 0.
    Uninstaller::uninstall(5, {true, system});
    ASSERT_FALSE(runner.commands.empty());
    EXPECT_NE(runner.commands.front().find("NoxaViewerSteerwellLoader.service"), std::string::npos);
}

TEST_F(UninstallTest, TheSilentUninstallEndsTheProcessWithStatusZero) {
    // Threadsafe death tests run the child by re-executing the test binary instead of only forking
    // the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit status 0 is expected both when the root check fails and when the uninstall runs.
    EXPECT_EXIT(Uninstaller::silentUninstall(0, {false, system}), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(Uninstaller::silentUninstall(0, {true, system}), testing::ExitedWithCode(0), "");
}
