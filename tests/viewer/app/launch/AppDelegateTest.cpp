/*
 * Checks two things the launch delegate does. It reads process arguments into the communication
 * manager's session type, viewer tag and peer-to-peer address and port, and it reports the
 * uninstall flag. It also turns a caught crash into a log entry, an exit with status 1 and a row
 * in the crash database. The fake platform below only counts or records what the delegate asks of
 * it, so no alert, window or real exit happens.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "noxautils/faultsweep/SQLiteHelper.h"
#include "support/LogCapture.h"
#include "viewer/app/launch/AppDelegate.h"

using viewer::AppDelegate;
using viewer::CommunicationManager;

namespace {

// Records what the delegate asks of the application.
struct FakePlatform : AppDelegate::Platform {
    // The completion callback is dropped, so no alert button is ever reported back to the
    // delegate; only the number of alerts is kept.
    void showAlert(const std::string&, const std::string&, const std::string&, std::function<void(int64_t)>) override {
        ++alerts;
    }
    void terminate() override { ++terminations; }
    void exitNow(int status) override { exits.push_back(status); }
    // Both factories return null, so this platform hands the delegate no window and no launcher.
    std::shared_ptr<viewer::ViewerController> makeViewerController(std::shared_ptr<CommunicationManager>) override {
        return nullptr;
    }
    std::shared_ptr<viewer::BundleAppLauncher> makeLinkLauncher(const std::string&, bool) override { return nullptr; }
    std::string bundlePath() override { return "/opt/farlink/bin/farlink-viewer"; }

    int alerts = 0;
    int terminations = 0;
    std::vector<int> exits;
};

}  // namespace

TEST(AppDelegate, TheProcessFlagsChooseTheFlavourTheLastOneWinning) {
    struct Case {
        std::vector<std::string> arguments;
        std::string bundlePath;
        int64_t type;
        std::string tag;
        bool uninstall;
        std::optional<std::string> address;
        std::optional<std::string> port;
    };
    const std::string plain = "/opt/farlink/bin/farlink-viewer";
    // Arguments are read left to right, so a later flavour flag replaces an earlier one, and only
    // the lower-case spelling counts; -1 means no flavour was found. With "-uninstall" the type
    // comes from the bundle path's folder, and a plain path leaves it at -1.
    const Case cases[] = {
        {{}, plain, -1, "", false, {}, {}},
        {{"-is_hubfold", "link-1", "-is_steerwell", "link-2"}, plain, 5, "farlink-viewer for TOVAN", false, {}, {}},
        {{"-is_noxa", "-cd", "x"}, plain, 1, "", false, {}, {}},
        {{"-is_enduser", "x"}, plain, 2, "End-User Viewer", false, {}, {}},
        {{"-is_jessa"}, plain, 7, "Jessa Wexo Viewer", false, {}, {}},
        {{"-is_applet", "-u", "-IS_NOXA"}, plain, -1, "", false, {}, {}},
        // "-p2p" needs two arguments after it; they are read as flags too.
        {{"-is_noxa", "-p2p", "10.0.0.5"}, plain, 1, "", false, {}, {}},
        {{"-p2p", "10.0.0.5", "4000"}, plain, -1, "", false, "10.0.0.5", "4000"},
        {{"-p2p", "-is_noxa", "-is_jessa"}, plain, 7, "Jessa Wexo Viewer", false, "-is_noxa", "-is_jessa"},
        {{"-uninstall"}, "/opt/farlink-viewer for Hubfold/bin/farlink-viewer", 0, "", true, {}, {}},
        {{"-uninstall"}, "/opt/Jessa Wexo Viewer/bin/farlink-viewer", 7, "", true, {}, {}},
        {{"-uninstall"}, plain, -1, "", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments) + " " + c.bundlePath);
        // A fresh manager for each case keeps one case's type, tag or address from leaking into
        // the next.
        noxa::NoxaEndpointsManager endpoints;
        CommunicationManager manager(endpoints);
        // Starting from the opposite of the expected value proves that the call writes the flag in
        // both directions.
        bool uninstall = !c.uninstall;
        EXPECT_EQ(AppDelegate::CheckWhoCalledMe(c.arguments, manager, uninstall, c.bundlePath), c.type);
        EXPECT_EQ(manager.SessionType(), c.type);
        EXPECT_EQ(manager.ViewerTag(), c.tag);
        EXPECT_EQ(uninstall, c.uninstall);
        EXPECT_EQ(manager.P2PAddress(), c.address);
        EXPECT_EQ(manager.P2PPort(), c.port);
    }
}

// Construction registers the shared instance, and an ordered end with no session window goes
// straight to the platform's terminate. Only then does the crash hook run; its exit goes to the
// fake, so the test lives on to read the log and the database.
TEST(AppDelegate, TheCrashHookStoresTheFailureAsACrashRecord) {
    LogCapture log;
    FakePlatform platform;
    AppDelegate delegate(platform);
    EXPECT_EQ(AppDelegate::sharedInstance(), &delegate);
    EXPECT_TRUE(delegate.applicationShouldTerminate()) << "no session window asks first";
    delegate.applicationMustTerminate();
    EXPECT_EQ(platform.terminations, 1) << "an ordered end without a session window ends at once";

    delegate.exceptionHandler("SIGSEGV", "Segmentation fault at address 0x8", AppDelegate::GetStackTrace());
    EXPECT_EQ(platform.exits, std::vector<int>{1});
    EXPECT_TRUE(log.contains("Exception Name:SIGSEGV\nException Reason:Segmentation fault at address 0x8"));
    EXPECT_TRUE(log.contains("New Crash Added Successfully..."));

    noxa::SQLiteHelper database;
    ASSERT_TRUE(database.CheckIfAllFoldersExists());
    const auto crashes = database.ReadAllElementsFromDB();
    // Exactly one record assumes the crash database held none before this case.
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_EQ(crashes[0].error_line, "SIGSEGV");
    EXPECT_EQ(crashes[0].error_reason, "Segmentation fault at address 0x8");
    EXPECT_FALSE(crashes[0].error_description.empty());
}
