// Remote system commands as the technician sends them from the session
// window, offscreen against the simulated agent: each reaches the agent
// byte for byte, and the restart and shut-down commands only after their
// confirmation.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QRadioButton>

#include <string>
#include <vector>

#include "support/Hex.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/sessionwindow/PopoverActionHost.h"
#include "viewer/app/dialogs/RestartShutdownPanel.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/input/ControlRecords.h"
#include "viewer/widgets/NoxaButton.h"

namespace {

using namespace viewertest;
using viewer::ControlRecord;
using viewer::ViewerController;


// The agent's records, worked out with an independent implementation of
// the checksum.
const std::string kCtrlAltDel = "0300000000000000b9d11e1a";
const std::string kLock = "0a000000000000009b9b4e4f";
const std::string kEmergencyRestart = "0d00000000000000ad5d4381";
const std::string kShutdown = "0200000000000000692f86ef";
const std::string kPrintingOn = "1000000000000000471c3ac6";
const std::string kTurnOff = "0b00000000000000ebc458620a0000003c5455524e4f46462f3e";
const std::string kTurnOn = "0b000000000000009a0d218f090000003c5455524e4f4e2f3e";

class SystemCommandsWindowTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        Session session;
        startSession(session);
        ASSERT_TRUE(showing(window->sessionPage()));
        controller->selectTab(ViewerController::Tab::RemoteDesktop);
    }

    std::vector<std::string> commands() const {
        std::vector<std::string> hex;
        for (const auto& packet : agent->receivedOfType(kSystemCommandPacket)) hex.push_back(test::toHex(packet.data));
        return hex;
    }
    void choose(int64_t code) { controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(code); }
    // The key records the agent received: flags and virtual-key code.
    std::vector<std::pair<uint32_t, uint32_t>> keys() const {
        std::vector<std::pair<uint32_t, uint32_t>> seen;
        for (const auto& packet : agent->receivedOfType(kControlPacket)) {
            const auto record = ControlRecord::decode(packet.data);
            if (record && record->kind == ControlRecord::kKey) seen.emplace_back(record->flags, record->value);
        }
        return seen;
    }
};

TEST_F(SystemCommandsWindowTest, TheMenuCommandsReachTheAgentByteForByte) {
    choose(21);  // Ctrl+Alt+Del
    choose(20);  // lock, through the command controller
    choose(288);  // blank the screen ...
    EXPECT_TRUE(controller->isBlankScreenEnabled());
    choose(288);  // ... and restore it
    EXPECT_FALSE(controller->isBlankScreenEnabled());
    choose(310);  // remote printing on
    EXPECT_TRUE(controller->remotePrintingEnabled());
    ASSERT_TRUE(agentReceived(kSystemCommandPacket, 5));
    EXPECT_EQ(commands(), (std::vector<std::string>{kCtrlAltDel, kLock, kTurnOff, kTurnOn, kPrintingOn}));
}

TEST_F(SystemCommandsWindowTest, RestartsAndShutDownsWaitForTheirConfirmation) {
    // The emergency restart asks first; "no" sends nothing.
    choose(32);
    ASSERT_NE(window->openAlert(), nullptr);
    EXPECT_EQ(window->openAlert()->informativeText().toStdString(),
              viewer::VuLanguage::get("emergency_reboot_warning"));
    answerAlert("no");
    // The panel's shut-down option asks again; "yes" sends it.
    choose(33);
    auto* panel = window->restartPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    panel->option(2)->click();
    panel->okButton()->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(window->openAlert()->informativeText().toStdString(), viewer::VuLanguage::get("shutdown_alert_msg"));
    answerAlert("yes");
    ASSERT_TRUE(agentReceived(kSystemCommandPacket, 1));
    // Cancel in the panel asks nothing.
    choose(33);
    panel->cancelButton()->click();
    EXPECT_EQ(window->openAlert(), nullptr);
    choose(32);
    answerAlert("yes");
    ASSERT_TRUE(agentReceived(kSystemCommandPacket, 2));
    EXPECT_EQ(commands(), (std::vector<std::string>{kShutdown, kEmergencyRestart}));
}

TEST_F(SystemCommandsWindowTest, TheWindowsKeysAndTheInputBlockGoAsControlRecords) {
    viewer::PopoverActionHost host(controller);
    host.popoverOperation("WinCharm", {});
    ASSERT_TRUE(running([&] { return keys().size() >= 3; }));
    EXPECT_EQ(keys(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 91}, {1, 67}, {3, 91}}));

    // The fixture's agent runs as a service: the user counts as an
    // administrator, so the block needs no rights.
    const size_t before = agent->receivedOfType(kControlPacket).size();
    choose(289);
    EXPECT_TRUE(controller->isRemoteInputBlocked());
    ASSERT_TRUE(agentReceived(kControlPacket, before + 1));
    const auto record = ControlRecord::decode(agent->receivedOfType(kControlPacket).back().data);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, ControlRecord::kBlockInput);
    EXPECT_EQ(record->value, ControlRecord::kBlockInputOn);
}

TEST_F(SystemCommandsWindowTest, WithoutRightsUnderUacTheWindowAsksToRequestThem) {
    controller->sessionData()->updateAgent([](viewer::AgentValues& agent) {
        agent.UserHasAdmin = false;
        agent.UACEnabled = true;
        agent.RequestedPrivileges = false;
    });
    // The input block asks instead of blocking; "yes" asks the remote user
    // for the rights.
    choose(289);
    EXPECT_FALSE(controller->isRemoteInputBlocked());
    ASSERT_NE(window->openAlert(), nullptr);
    EXPECT_EQ(window->openAlert()->informativeText().toStdString(),
              viewer::VuLanguage::get("request_administration_privileges_"));
    answerAlert("yes");
    ASSERT_TRUE(agentReceived(kSystemCommandPacket, 1));
    EXPECT_EQ(commands(), (std::vector<std::string>{"04000000000000008f1713d4"}));

    // Entering the remote desktop asks too; "no" settles it for the session.
    controller->selectTab(ViewerController::Tab::FileTransfer);
    controller->selectTab(ViewerController::Tab::RemoteDesktop);
    ASSERT_NE(window->openAlert(), nullptr);
    answerAlert("no");
    EXPECT_TRUE(controller->sessionData()->agent()->RequestedPrivileges);
    EXPECT_TRUE(controller->isRemoteDesktopActive());
    controller->selectTab(ViewerController::Tab::FileTransfer);
    controller->selectTab(ViewerController::Tab::RemoteDesktop);
    EXPECT_EQ(window->openAlert(), nullptr);
}

}  // namespace
