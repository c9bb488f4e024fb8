// The bottom bar's and the computer menu's decisions without a window.

#include <gtest/gtest.h>

#include <string>

#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/sessionwindow/WindowBarsRules.h"

namespace {

namespace barRules = viewer::WindowBarsRules;
using viewer::CommunicationManager;
using viewer::SessionPermissions;

TEST(WindowBarsRulesTest, StatisticsTitleShowsWholeNonNegativeRatesAndTheRoundTrip) {
    // statisticsTitle takes the upload rate, then the download rate, then the round trip. 5000 B/s
    // switches to kilobytes as 5000 / 1024 = 4.88 kB/s, while 5 B/s stays in bytes.
    EXPECT_EQ(barRules::statisticsTitle(5, 5000, 42), "u: 5 B/s d: 4.88 kB/s rtt: 42 ms");
    // A negative rate counts as nothing moving; fractions are dropped.
    EXPECT_EQ(barRules::statisticsTitle(-3, 5.9, 0), "u: 0 B/s d: 5 B/s rtt: 0 ms");
    // The three trailing strings replace the default formats: "%@" takes each formatted rate and
    // "%d" the round trip, so the "u:", "d:" and "rtt:" labels disappear.
    EXPECT_EQ(barRules::statisticsTitle(1, 1, 7, "%@ up", "%@ down", "%d"), "1 B/s up 1 B/s down 7");
}

TEST(WindowBarsRulesTest, ComputerMenuPerFlavour) {
    struct Case {
        int64_t flavour;
        const char* description;
        bool hasAdd;
    };
    // The flavours fall into two groups. kUndecided, kStandalone, kReserved and kSecondBrand get
    // the Noxa menu with Add to My PCs; the other five get the Vorn menu without it.
    const Case cases[] = {
        {CommunicationManager::kUndecided, barRules::kComputerMenuNoxa, true},
        {CommunicationManager::kDeviceManagement, barRules::kComputerMenuVorn, false},
        {CommunicationManager::kStandalone, barRules::kComputerMenuNoxa, true},
        {CommunicationManager::kEndUser, barRules::kComputerMenuVorn, false},
        {CommunicationManager::kDeviceManagementStaging, barRules::kComputerMenuVorn, false},
        {CommunicationManager::kReserved, barRules::kComputerMenuNoxa, true},
        {CommunicationManager::kMonitoring, barRules::kComputerMenuVorn, false},
        {CommunicationManager::kDeviceManagementLegacy, barRules::kComputerMenuVorn, false},
        {CommunicationManager::kSecondBrand, barRules::kComputerMenuNoxa, true},
    };
    for (const auto& c : cases) {
        const auto description = barRules::computerMenuDescription(c.flavour);
        EXPECT_EQ(description, c.description) << c.flavour;
        // computerMenuLayout takes only the description, so the description decides the layout.
        // Every description listed here keeps the request for administrator privileges.
        EXPECT_EQ(barRules::computerMenuLayout(description).hasAddToMyPCs, c.hasAdd) << c.flavour;
        EXPECT_TRUE(barRules::computerMenuLayout(description).hasRequestAdminPrivileges) << c.flavour;
    }
}

TEST(WindowBarsRulesTest, AddToMyPCsIsOfferedForWindowsComputersWithoutAServiceAgent) {
    // Only the pair (false, 0) enables the entry. A true first argument, or a nonzero second
    // argument (1 or 2 here), disables it.
    EXPECT_TRUE(barRules::addToMyPCsEnabledAtStart(false, 0));
    EXPECT_FALSE(barRules::addToMyPCsEnabledAtStart(true, 0));
    EXPECT_FALSE(barRules::addToMyPCsEnabledAtStart(false, 1));
    EXPECT_FALSE(barRules::addToMyPCsEnabledAtStart(false, 2));
}

TEST(WindowBarsRulesTest, ComputerMenuEntriesFollowTheirOwnPermissionEach) {
    SessionPermissions permissions;
    // With default-constructed permissions and these flags, all four entries are on.
    EXPECT_EQ(barRules::computerMenuEntries(permissions, false, true),
              (barRules::ComputerMenuEntries{true, true, true, true}));
    permissions.DisableEmergencyReboot = true;
    // With DisableEmergencyReboot set and both flags false, the first and last entries go off and
    // the middle two stay on.
    EXPECT_EQ(barRules::computerMenuEntries(permissions, false, false),
              (barRules::ComputerMenuEntries{false, true, true, false}));
    // The permissions are reset to defaults so that each case sets one flag alone.
    permissions = {};
    // DisableRestartShutdown clears only the two middle entries; the outer two stay on with both
    // flags true.
    permissions.DisableRestartShutdown = true;
    // An administrator needs no administrator rights.
    EXPECT_EQ(barRules::computerMenuEntries(permissions, true, true),
              (barRules::ComputerMenuEntries{true, false, false, true}));
}

TEST(WindowBarsRulesTest, BottomBarButtonsByTheDenyPermissions) {
    SessionPermissions permissions;
    // With no deny flag set, both buttons are allowed; each deny flag below clears only its own
    // field.
    EXPECT_EQ(barRules::bottomBarPermissions(permissions), (barRules::BottomBarPermissions{true, true}));
    permissions.DenyGeneralTab = true;
    EXPECT_EQ(barRules::bottomBarPermissions(permissions), (barRules::BottomBarPermissions{false, true}));
    permissions = {};
    permissions.DenyRemoteDesktopTab = true;
    EXPECT_EQ(barRules::bottomBarPermissions(permissions), (barRules::BottomBarPermissions{true, false}));
}

TEST(WindowBarsRulesTest, PingAndLoadTimeHidingByFlavour) {
    // The loop walks every integer from kUndecided to kSecondBrand, so it relies on the flavour
    // constants forming one contiguous range.
    for (int64_t flavour = CommunicationManager::kUndecided; flavour <= CommunicationManager::kSecondBrand; ++flavour) {
        const bool standaloneOrEndUser =
            flavour == CommunicationManager::kStandalone || flavour == CommunicationManager::kEndUser;
        // Ping shows only for standalone and end-user flavours. Remote desktop tools start hidden
        // for every flavour in the range, while recording status starts hidden only for kEndUser.
        EXPECT_EQ(barRules::shouldDisplayPing(flavour), standaloneOrEndUser) << flavour;
        const auto hidden = barRules::hiddenAtLoad(flavour);
        EXPECT_TRUE(hidden.remoteDesktopTools) << flavour;
        EXPECT_EQ(hidden.recordingStatus, flavour == CommunicationManager::kEndUser) << flavour;
    }
}

}  // namespace
