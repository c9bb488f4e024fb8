// The session window's tab decisions: the events of entering and leaving
// tabs, the chat button, the remote user's blocking and view-only mode.

#include <gtest/gtest.h>

#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/sessionwindow/SessionWindowRules.h"
#include "viewer/feature/SessionEventCodes.h"

namespace {

using viewer::CommunicationManager;
using viewer::SessionPermissions;
namespace rules = viewer::SessionWindowRules;
namespace codes = viewer::SessionEventCodes;
using Tab = rules::Tab;

TEST(SessionTabsTest, LeavingAndEnteringTabsAddTheirEvents) {
    // The remote desktop, system information and registry report leaving;
    // the command line, file transfer and chat do not.
    EXPECT_EQ(rules::endEventForTab(0), codes::REMOTE_DESKTOP_TAB_LEFT);
    EXPECT_EQ(rules::endEventForTab(3), codes::SYSTEM_INFO_TAB_LEFT);
    EXPECT_EQ(rules::endEventForTab(4), codes::REGISTRY_TAB_LEFT);
    for (int32_t item : {rules::kNoTabItem, 1, 2, rules::kChatTabItem}) EXPECT_FALSE(rules::endEventForTab(item));
    EXPECT_EQ(codes::REMOTE_DESKTOP_TAB_LEFT, 101u);
    EXPECT_EQ(codes::SYSTEM_INFO_TAB_LEFT, 201u);
    EXPECT_EQ(codes::REGISTRY_TAB_LEFT, 1282u);

    EXPECT_EQ(rules::startEventForTab(2), 200u);
    EXPECT_EQ(rules::startEventForTab(3), 1280u);
    for (int32_t item : {0, 1, 4, rules::kChatTabItem}) EXPECT_FALSE(rules::startEventForTab(item));
}

TEST(SessionTabsTest, ChatButtonIsClosedOnlyForTheChatAndHiddenDeniedBackgroundSessions) {
    SessionPermissions both;
    both.IsQUIL = true;
    both.HideGeneralTab = true;
    both.DenyGeneralTab = true;
    SessionPermissions onlyHidden = both;
    onlyHidden.DenyGeneralTab = false;
    SessionPermissions notBackground = both;
    notBackground.IsQUIL = false;

    constexpr int64_t kFlavour = CommunicationManager::kMonitoring;
    EXPECT_EQ(rules::chatButtonEnabledOn(1, kFlavour, both), false);
    EXPECT_EQ(rules::chatButtonEnabledOn(0, kFlavour, onlyHidden), true);
    EXPECT_EQ(rules::chatButtonEnabledOn(2, kFlavour, notBackground), true);
    EXPECT_EQ(rules::chatButtonEnabledOn(rules::kChatTabItem, kFlavour, {}), false);
    // The end user's viewer leaves the button as it is, but for the chat.
    EXPECT_FALSE(rules::chatButtonEnabledOn(0, CommunicationManager::kEndUser, both).has_value());
    EXPECT_EQ(rules::chatButtonEnabledOn(rules::kChatTabItem, CommunicationManager::kEndUser, {}), false);

    EXPECT_FALSE(rules::monitorButtonEnabled(1));
    EXPECT_TRUE(rules::monitorButtonEnabled(2));
}

TEST(SessionTabsTest, BlockingCodesSelectTheFeature) {
    rules::FeatureBlocking blocking;
    for (uint64_t code = 0; code <= 4; ++code) {
        EXPECT_EQ(blocking.change(code, true), true) << code;
        EXPECT_TRUE(blocking.tabBlocked(static_cast<Tab>(code)));
    }
    EXPECT_FALSE(blocking.recordingBlocked());
    EXPECT_EQ(blocking.change(5, true), true);
    EXPECT_TRUE(blocking.recordingBlocked());
    EXPECT_EQ(blocking.change(2, false), false);
    EXPECT_FALSE(blocking.tabBlocked(Tab::FileTransfer));
    // An unknown code changes nothing.
    EXPECT_FALSE(blocking.change(6, false).has_value());
    EXPECT_TRUE(blocking.recordingBlocked());

    // The warning replaces the tab only while the agent runs as an applet.
    EXPECT_TRUE(blocking.warnsInsteadOfOpening(Tab::SystemInfo, true));
    EXPECT_FALSE(blocking.warnsInsteadOfOpening(Tab::SystemInfo, false));
    EXPECT_FALSE(blocking.warnsInsteadOfOpening(Tab::FileTransfer, true));
}

TEST(SessionTabsTest, ViewOnlyTakesEffectForTheManagementAndMonitoringFlavoursOnly) {
    SessionPermissions viewOnly;
    viewOnly.ViewOnlyActive = true;
    for (int64_t flavour : {0, 3, 5, 6}) EXPECT_TRUE(rules::activatesViewOnly(flavour, viewOnly)) << flavour;
    for (int64_t flavour : {1, 2, 4, 7}) EXPECT_FALSE(rules::activatesViewOnly(flavour, viewOnly)) << flavour;
    EXPECT_FALSE(rules::activatesViewOnly(0, {}));
}

}  // namespace
