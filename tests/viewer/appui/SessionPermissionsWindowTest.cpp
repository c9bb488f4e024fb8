// The session window's permissions as the technician meets them: the real
// controller and window (offscreen) against the simulated back end, gateway
// and agent, with permission words from the launch, a permission set from
// the back end and one from the agent.

#include <gtest/gtest.h>

#include <QLabel>
#include <QButtonGroup>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/gateway/FakeGateway.h"
#include "fixtures/screen/ScreenBlockEncoder.h"
#include "platform/Paths.h"
#include "support/QtApplication.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/app/dialogs/RestartShutdownPanel.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/app/sessionwindow/ViewerWindow.h"
#include "viewer/screenui/ShortcutMenuItem.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"
#include "viewer/widgets/ClickableImage.h"

namespace {

using namespace std::chrono_literals;
using namespace viewertest;
using fixtures::FakeAgent;
using fixtures::FakeAgentLogin;
using fixtures::FakeGateway;
using viewer::ViewerController;
using viewer::ViewerWindow;
using Tab = ViewerController::Tab;

class SessionPermissionsWindowTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        Session session;
        // The agent turns file transfer and the restart into safe mode off.
        session.login.sessionInfoExtra =
            "<disable_file_transfer>true</disable_file_transfer>"
            "<disable_safe_restart_reconnect>true</disable_safe_restart_reconnect>";
        // The back end lifts the launch's remote-desktop denial, turns the
        // registry and the password-management product off and allows
        // recording by hand.
        session.lookupExtra =
            "<deny_remotedesktop_access>0</deny_remotedesktop_access>"
            "<disable_regedit_access>1</disable_regedit_access>"
            "<flv_allow_recording>1</flv_allow_recording>"
            "<disable_lockwell_access>1</disable_lockwell_access>";
        startSession(session);
        if (HasFatalFailure()) return;
        // The launch's permission words, as a flavour delegate passes them
        // right after the start.
        for (const char* word : {"deny_rdt", "deny_sysshl", "sysinf_hide"}) controller->definePermission(word, true);
        controller->definePermission("not_a_word", true);
    }
};

TEST_F(SessionPermissionsWindowTest, TheThreeSourcesGiveTheTabStates) {
    ASSERT_TRUE(running([&] { return window->pages()->currentWidget() == window->sessionPage(); }));
    struct Expected {
        Tab tab;
        bool enabled;
        bool hidden;
    };
    const Expected tabs[] = {
        {Tab::RemoteDesktop, true, false},    // the back end lifted the launch's denial
        {Tab::CommandLine, false, false},     // the launch denies it
        {Tab::FileTransfer, false, false},    // the agent turned it off
        {Tab::SystemInfo, true, true},        // the launch hides it
        {Tab::RemoteRegistry, false, false},  // the back end turned it off
    };
    for (const auto& e : tabs) {
        // The top bar's tab: a hidden one may not exist at all.
        QPushButton* button = window->tabButton(e.tab);
        if (e.hidden) {
            EXPECT_TRUE(button == nullptr || button->isHidden()) << static_cast<int>(e.tab);
            continue;
        }
        ASSERT_NE(button, nullptr) << static_cast<int>(e.tab);
        EXPECT_EQ(button->isEnabled(), e.enabled) << static_cast<int>(e.tab);
        EXPECT_FALSE(button->isHidden()) << static_cast<int>(e.tab);
    }
    EXPECT_EQ(controller->videoRecording(), viewer::RecordingControl::kPolicyByHand);
    EXPECT_FALSE(window->recordingStatus()->isHidden());
    EXPECT_EQ(controller->previous_tab(), 0);
    // The recording mark is the kit's drop image: it takes a dragged file
    // without uploading it.
    EXPECT_NE(dynamic_cast<viewer::DropImage*>(window->recordingStatus()), nullptr);
    EXPECT_TRUE(window->recordingStatus()->acceptDrops());
    const QString folder = QDir::temp().filePath("farlink-screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + "/session-window-recording-mark.png"));
}

TEST_F(SessionPermissionsWindowTest, TheRestartPanelOffersNoSafeModeWhenTheAgentDeniesIt) {
    ASSERT_TRUE(running([&] { return window->pages()->currentWidget() == window->sessionPage(); }));
    controller->showRestartShutdownPanel();
    viewer::RestartShutdownPanel* panel = window->restartPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->option(1), nullptr);
    ASSERT_NE(panel->option(0), nullptr);
    ASSERT_NE(panel->option(2), nullptr);
    EXPECT_TRUE(panel->option(0)->isChecked());
    // Shut down stays under its own tag.
    panel->option(2)->setChecked(true);
    EXPECT_EQ(panel->option(2)->group()->checkedId(), 3);
    EXPECT_GT(panel->option(2)->y(), panel->option(0)->y());
    panel->cancelButton()->click();
}

// The password-management product follows the back end; the vault and its
// secure-notes entry follow the password manager (this flavour has the
// vault).
TEST_F(SessionPermissionsWindowTest, TheVaultEntriesFollowThePasswordManager) {
    ASSERT_TRUE(running([&] { return window->pages()->currentWidget() == window->sessionPage(); }));
    auto* bar = window->mainMenu();
    auto* lockwell = bar->toolButton(viewer::YelmMainMenuViewController::kLockwellCode);
    auto* vault = bar->toolButton(viewer::YelmMainMenuViewController::kVaultCode);
    auto* notes = window->sessionMenuBar().item("open_secure_notes_shortcut");
    ASSERT_TRUE(lockwell && vault && notes);
    EXPECT_FALSE(lockwell->isEnabled());
    EXPECT_FALSE(vault->isEnabled());
    EXPECT_FALSE(notes->isEnabled());
    controller->didProviderStatusChanged(true);
    EXPECT_TRUE(vault->isEnabled());
    EXPECT_TRUE(notes->isEnabled());
    controller->didProviderStatusChanged(false);
    EXPECT_FALSE(vault->isEnabled());
    EXPECT_FALSE(notes->isEnabled());
    EXPECT_FALSE(lockwell->isEnabled());
}

TEST_F(SessionPermissionsWindowTest, TheRecordButtonPressedTwiceTellsTheAgentStartAndStop) {
    ASSERT_TRUE(running([&] { return window->pages()->currentWidget() == window->sessionPage(); }));
    controller->didRecordButtonClick();
    main->drain();
    EXPECT_TRUE(controller->canRecord());
    // The screen's queues ask the hub, which follows the window.
    EXPECT_TRUE(controller->viewer()->canRecord());
    EXPECT_TRUE(window->mainMenu()->videoRecording());
    controller->didRecordButtonClick();
    EXPECT_FALSE(controller->viewer()->canRecord());
    ASSERT_TRUE(agentReceived(viewer::RecordingControl::kRecordingStoppedPacket, 1));
    const auto packets = agent->received();
    std::vector<uint32_t> recording;
    for (const auto& packet : packets) {
        if (packet.type == 86 || packet.type == 87) recording.push_back(packet.type);
    }
    EXPECT_EQ(recording, (std::vector<uint32_t>{86, 87}));
    for (const auto& packet : packets) {
        if (packet.type == 86 || packet.type == 87) {
            EXPECT_TRUE(packet.data.empty());
        }
    }
    EXPECT_FALSE(window->mainMenu()->videoRecording());
}

TEST_F(SessionPermissionsWindowTest, ARecordingEndsWithTheConnection) {
    ASSERT_TRUE(showing(window->sessionPage()));
    controller->didRecordButtonClick();
    // The recorder starts with the first picture drawn while recording.
    test::screen::ImageStream stream(64, 32);
    ASSERT_TRUE(agent->send(1, stream.packet(0, 0, 64, 32, viewer::image::kFormatRLE24, true,
                                             test::screen::encodeRLE24(test::screen::flatPicture(64, 32, 9, 9, 9)))));
    const auto recordings = platform::Paths::documents() / "Farlink Files" / "Console" / "FLV";
    ASSERT_TRUE(running([&] {
        std::error_code error;
        return std::filesystem::is_directory(recordings, error) &&
               !std::filesystem::is_empty(recordings, error);
    }));
    EXPECT_TRUE(controller->isRecording());

    agent->close();
    ASSERT_TRUE(showing(window->reconnectPage()));
    EXPECT_FALSE(controller->isRecording());
    EXPECT_FALSE(controller->canRecord());
    EXPECT_FALSE(window->mainMenu()->videoRecording());
}

TEST_F(SessionPermissionsWindowTest, TheRemoteUsersBlockCoversTheTabWithTheOverlay) {
    ASSERT_TRUE(running([&] { return window->pages()->currentWidget() == window->sessionPage(); }));
    EXPECT_TRUE(window->blockedOverlay(Tab::SystemInfo)->isHidden());
    EXPECT_TRUE(controller->ChangeTabStatus(3, true));
    main->drain();
    EXPECT_FALSE(window->blockedOverlay(Tab::SystemInfo)->isHidden());
    EXPECT_TRUE(controller->tabBlocked(Tab::SystemInfo));
    // Without an applet the tab still opens, under its overlay.
    controller->selectTab(Tab::SystemInfo);
    EXPECT_EQ(controller->previous_tab(), 3);

    EXPECT_FALSE(controller->ChangeTabStatus(3, false));
    main->drain();
    EXPECT_TRUE(window->blockedOverlay(Tab::SystemInfo)->isHidden());
    EXPECT_FALSE(controller->ChangeTabStatus(6, true));
}

}  // namespace
