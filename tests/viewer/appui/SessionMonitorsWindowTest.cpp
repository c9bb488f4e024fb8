// The remote monitors and the sharing of the technician's screen as the
// session window shows them: the real controller and window (offscreen)
// against the simulated agent on loopback.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/RecordingInputInjector.h"
#include "fixtures/ScriptedScreenGrabber.h"
#include "fixtures/screen/MonitorsEncoder.h"
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/screen/MonitorsModel.h"
#include "viewer/screen/ScreenSession.h"
#include "viewer/screenui/MonitorsViewController.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"

namespace {

using namespace viewertest;
using viewer::MonitorsModel;
using viewer::ViewerController;

constexpr uint32_t kSharingStartPacket = 92;
constexpr uint32_t kSharingStopPacket = 93;

class SessionMonitorsWindowTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        Session session;
        session.login.service = !applet;
        session.login.sessionInfoExtra = "<supports_monitor_preview>true</supports_monitor_preview>";
        grabber = std::make_shared<farlink::test::ScriptedScreenGrabber>();
        grabber->setScreens(
            {farlink::test::ScriptedScreenGrabber::makeScreen(0, 64, 32, [](uint32_t, uint32_t) { return 0x102030; }),
             farlink::test::ScriptedScreenGrabber::makeScreen(1, 32, 16, [](uint32_t, uint32_t) { return 0x405060; })});
        session.grabber = grabber;
        session.injector = std::make_shared<farlink::test::RecordingInputInjector>();
        startSession(session);
        ASSERT_TRUE(showing(window->sessionPage()));
    }

    static std::vector<test::screen::MonitorSpec> monitors(size_t count) {
        std::vector<test::screen::MonitorSpec> specs;
        for (size_t i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            specs.push_back({n, "Monitor " + n, "\\\\.\\DISPLAY" + std::to_string(i + 1), "64", "32",
                             std::to_string(64 * i), "0", i == 0, {}});
        }
        return specs;
    }
    // The agent reports `count` monitors; runs until the counter shows them.
    bool agentReports(size_t count) {
        const std::string document = test::screen::monitorsDocument(monitors(count));
        if (!agent->send(MonitorsModel::kMonitorsPacket, noxa::bytesOf(document))) return false;
        const std::string counter = viewer::VuLanguage::get("monitors") +
                                    (count > 0 ? " (" + std::to_string(count) + ")" : std::string());
        return running([&] { return window->monitorsButton()->toolTip().toStdString() == counter; });
    }
    QAbstractButton* mainMenuMonitors() const {
        return window->mainMenu()->toolButton(viewer::YelmMainMenuViewController::kMonitorsCode);
    }
    QAbstractButton* bottomMonitors() const { return window->bottomBar()->remoteDesktopMonitorButton(); }
    // The main menu's button, the counter and the bottom bar's button.
    std::vector<bool> monitorButtons() const {
        return {mainMenuMonitors()->isEnabled(), window->monitorsButton()->isEnabled(), bottomMonitors()->isEnabled()};
    }

    bool applet = false;
    std::shared_ptr<farlink::test::ScriptedScreenGrabber> grabber;
};

TEST_F(SessionMonitorsWindowTest, TheAgentsReportsSetTheButtonsAndTheCounter) {
    ASSERT_TRUE(agentReports(3));
    EXPECT_EQ(monitorButtons(), (std::vector<bool>{true, true, true}));
    // The main menu's button opens the monitors window.
    mainMenuMonitors()->click();
    ASSERT_NE(window->monitorsWindow(), nullptr);
    EXPECT_TRUE(window->monitorsWindow()->window()->isVisible());
    window->monitorsButton()->click();
    EXPECT_FALSE(window->monitorsWindow()->window()->isVisible());

    ASSERT_TRUE(agentReports(1));
    EXPECT_EQ(monitorButtons(), (std::vector<bool>{false, false, false}));
    ASSERT_TRUE(agentReports(0));
    EXPECT_EQ(monitorButtons(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(window->monitorsButton()->isVisible());
}

// The monitors of an ended connection are not offered any more: their
// window closes with the connection.
TEST_F(SessionMonitorsWindowTest, TheMonitorsWindowClosesWhenTheConnectionEnds) {
    ASSERT_TRUE(agentReports(2));
    mainMenuMonitors()->click();
    ASSERT_NE(window->monitorsWindow(), nullptr);
    ASSERT_TRUE(window->monitorsWindow()->window()->isVisible());
    agent->close();
    ASSERT_TRUE(showing(window->reconnectPage()));
    EXPECT_FALSE(window->monitorsWindow()->window()->isVisible());
}

TEST_F(SessionMonitorsWindowTest, ADeniedRemoteDesktopKeepsTheMainMenusButtonOff) {
    controller->definePermission("deny_rdt", true);
    ASSERT_TRUE(agentReports(3));
    // The bottom bar's button follows the count alone.
    EXPECT_EQ(monitorButtons(), (std::vector<bool>{false, false, true}));
    // The monitors window cannot turn them on either.
    controller->changeMonitorsButtonsStatus(true);
    ASSERT_TRUE(running([&] { return !bottomMonitors()->isEnabled(); }));
    EXPECT_EQ(monitorButtons(), (std::vector<bool>{false, false, false}));
}

TEST_F(SessionMonitorsWindowTest, ABackgroundSessionNeverOpensTheMonitorsWindow) {
    controller->definePermission("quil", true);
    ASSERT_TRUE(agentReports(2));
    controller->monitorsTopBarButtonClicked();
    controller->monitorsTopMonitorNumberClicked();
    EXPECT_EQ(window->monitorsWindow(), nullptr);
}

TEST_F(SessionMonitorsWindowTest, AMonitorTagOutsideTheListDoesNothing) {
    ASSERT_TRUE(agentReports(2));
    controller->SelectedMonitor2(2);
    controller->SelectedMonitor2(std::numeric_limits<uint32_t>::max());
    // A tag in the list asks the agent for that monitor; the change packets
    // travel in order, so it is the only one.
    controller->SelectedMonitor2(1);
    ASSERT_TRUE(agentReceived(MonitorsModel::kMonitorChangePacket, 1));
    const auto changes = agent->receivedOfType(MonitorsModel::kMonitorChangePacket);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(std::string(changes[0].data.begin(), changes[0].data.end()), "\\\\.\\DISPLAY2");
    EXPECT_EQ(controller->monitorsModel()->SelectedMonitorID(), "1");
}

class SessionSharingWindowTest : public SessionMonitorsWindowTest {
protected:
    void SetUp() override {
        applet = true;
        SessionMonitorsWindowTest::SetUp();
        ASSERT_TRUE(running([&] {
            return window->shareScreenPopover(false) && window->shareScreenPopover(false)->screenButtons().size() == 2;
        }));
    }
};

TEST_F(SessionSharingWindowTest, ChoosingTheRemoteDesktopAsksToStopSharingFirst) {
    // The session hub asks the window for the screens it offers.
    const auto screens = controller->viewer()->GetSharingScreens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]->Name, "Screen 0");
    EXPECT_EQ(screens[1]->Name, "Screen 1");

    window->shareScreenPopover(false)->screenButtons()[0]->click();
    ASSERT_TRUE(agentReceived(kSharingStartPacket, 1));
    ASSERT_TRUE(controller->CheckIfShareScreenIsActive());
    EXPECT_TRUE(controller->getVuConn()->SharingScreenWasActive());
    // The sharing pauses the remote screen.
    constexpr uint32_t kPause = viewer::ScreenSession::kRemoteDesktopPausePacket;
    ASSERT_TRUE(agentReceived(kPause, 1));
    const size_t pauses = agent->receivedOfType(kPause).size();

    // "no" keeps the sharing and the tab as they are.
    window->tabButton(ViewerController::Tab::RemoteDesktop)->click();
    ASSERT_NE(window->openAlert(), nullptr);
    EXPECT_EQ(window->openAlert()->text().toStdString(), "exit_share_screen_title");
    EXPECT_EQ(window->openAlert()->informativeText().toStdString(), "exit_share_screen");
    answerAlert("no");
    EXPECT_TRUE(controller->CheckIfShareScreenIsActive());

    // "yes" tells the agent the sharing ended and opens the remote desktop,
    // whose screen resumes.
    window->tabButton(ViewerController::Tab::RemoteDesktop)->click();
    answerAlert("yes");
    ASSERT_TRUE(agentReceived(kSharingStopPacket, 1));
    const auto stops = agent->receivedOfType(kSharingStopPacket);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(stops[0].data.empty());
    EXPECT_FALSE(controller->CheckIfShareScreenIsActive());
    EXPECT_TRUE(controller->isRemoteDesktopActive());
    EXPECT_EQ(window->tabView()->currentIndex(), static_cast<int>(ViewerController::Tab::RemoteDesktop));
    ASSERT_TRUE(agentReceived(kPause, pauses + 1));
}

}  // namespace
