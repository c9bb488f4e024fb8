// The bottom bar's and the computer menu's decisions without a window.

#include <gtest/gtest.h>

#include <string>

#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/sessionwindow/WindowBarsRules.h"

namespace {

namespace rules = viewer::WindowBarsRules;
using viewer::CommunicationManager;
using viewer::SessionPermissions;

TEST(WindowBarsRulesTest, StatisticsTitleShowsWholeNonNegativeRatesAndTheRoundTrip) {
    EXPECT_EQ(rules::statisticsTitle(5, 5000, 42), "u: 5 B/s d: 4.88 kB/s rtt: 42 ms");
    // A negative rate counts as nothing moving; fractions are dropped.
    EXPECT_EQ(rules::statisticsTitle(-3, 5.9, 0), "u: 0 B/s d: 5 B/s rtt: 0 ms");
    EXPECT_EQ(rules::statisticsTitle(1, 1, 7, "%@ up", "%@ down", "%d"), "1 B/s up 1 B/s down 7");
}

TEST(WindowBarsRulesTest, ComputerMenuPerFlavour) {
    struct Case {
        int64_t flavour;
        const char* description;
        bool hasAdd;
    };
    const Case cases[] = {
        {CommunicationManager::kUndecided, rules::kComputerMenuNoxa, true},
        {CommunicationManager::kDeviceManagement, rules::kComputerMenuVorn, false},
        {CommunicationManager::kStandalone, rules::kComputerMenuNoxa, true},
        {CommunicationManager::kEndUser, rules::kComputerMenuVorn, false},
        {CommunicationManager::kDeviceManagementStaging, rules::kComputerMenuVorn, false},
        {CommunicationManager::kReserved, rules::kComputerMenuNoxa, true},
        {CommunicationManager::kMonitoring, rules::kComputerMenuVorn, false},
        {CommunicationManager::kDeviceManagementLegacy, rules::kComputerMenuVorn, false},
        {CommunicationManager::kSecondBrand, rules::kComputerMenuNoxa, true},
    };
    for (const auto& c : cases) {
        const auto description = rules::computerMenuDescription(c.flavour);
        EXPECT_EQ(description, c.description) << c.flavour;
        EXPECT_EQ(rules::computerMenuLayout(description).hasAddToMyPCs, c.hasAdd) << c.flavour;
        EXPECT_TRUE(rules::computerMenuLayout(description).hasRequestAdminPrivileges) << c.flavour;
    }
}

TEST(WindowBarsRulesTest, AddToMyPCsIsOfferedForWindowsComputersWithoutAServiceAgent) {
    EXPECT_TRUE(rules::addToMyPCsEnabledAtStart(false, 0));
    EXPECT_FALSE(rules::addToMyPCsEnabledAtStart(true, 0));
    EXPECT_FALSE(rules::addToMyPCsEnabledAtStart(false, 1));
    EXPECT_FALSE(rules::addToMyPCsEnabledAtStart(false, 2));
}

TEST(WindowBarsRulesTest, ComputerMenuEntriesFollowTheirOwnPermissionEach) {
    SessionPermissions permissions;
    EXPECT_EQ(rules::computerMenuEntries(permissions, false, true),
              (rules::ComputerMenuEntries{true, true, true, true}));
    permissions.DisableEmergencyReboot = true;
    EXPECT_EQ(rules::computerMenuEntries(permissions, false, false),
              (rules::ComputerMenuEntries{false, true, true, false}));
    permissions = {};
    permissions.DisableRestartShutdown = true;
    // An administrator needs no administrator rights.
    EXPECT_EQ(rules::computerMenuEntries(permissions, true, true),
              (rules::ComputerMenuEntries{true, false, false, true}));
}

TEST(WindowBarsRulesTest, BottomBarButtonsByTheDenyPermissions) {
    SessionPermissions permissions;
    EXPECT_EQ(rules::bottomBarPermissions(permissions), (rules::BottomBarPermissions{true, true}));
    permissions.DenyGeneralTab = true;
    EXPECT_EQ(rules::bottomBarPermissions(permissions), (rules::BottomBarPermissions{false, true}));
    permissions = {};
    permissions.DenyRemoteDesktopTab = true;
    EXPECT_EQ(rules::bottomBarPermissions(permissions), (rules::BottomBarPermissions{true, false}));
}

TEST(WindowBarsRulesTest, PingAndLoadTimeHidingByFlavour) {
    for (int64_t flavour = CommunicationManager::kUndecided; flavour <= CommunicationManager::kSecondBrand; ++flavour) {
        const bool standaloneOrEndUser =
            flavour == CommunicationManager::kStandalone || flavour == CommunicationManager::kEndUser;
        EXPECT_EQ(rules::shouldDisplayPing(flavour), standaloneOrEndUser) << flavour;
        const auto hidden = rules::hiddenAtLoad(flavour);
        EXPECT_TRUE(hidden.remoteDesktopTools) << flavour;
        EXPECT_EQ(hidden.recordingStatus, flavour == CommunicationManager::kEndUser) << flavour;
    }
}

}  // namespace
