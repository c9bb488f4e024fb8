// The session window's frame and bars as the technician meets them: full
// screen with the top bar that follows the mouse, the bottom bar and its
// computer menu, offscreen against the simulated session.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLayout>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>

#include <cctype>
#include <string>

#include "viewer/app/dialogs/AddMyPCsNameController.h"
#include "viewer/app/sessionwindow/ComputerMenuController.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/screenui/RemoteDesktop.h"
#include "viewer/screenui/RemoteDesktopImageView.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"
#include "viewer/widgets/NoxaButton.h"

namespace {

using namespace viewertest;
using viewer::ViewerController;
using viewer::YelmMainMenuViewController;

// The session packet of remote system commands.

class SessionWindowBarsTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        Session session;
        // An applet on a Windows computer: it may join the technician's
        // computers.
        session.login.service = false;
        startSession(session);
        ASSERT_TRUE(showing(window->sessionPage()));
        controller->selectTab(ViewerController::Tab::RemoteDesktop);
    }

    // A mouse move over the remote screen, `y` points below the window's
    // top edge.
    void moveMouse(int y) {
        auto* view = window->remoteDesktop()->imageView();
        const QPoint global = window->mapToGlobal(QPoint(100, y));
        QMouseEvent move(QEvent::MouseMove, view->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
    }
    bool topBarShown() const { return window->topBarShown(); }
    // Runs the top bar's slide to its end, as its time passing would.
    void finishSlide() {
        auto* slide = window->topBarSlide();
        if (slide->state() == QAbstractAnimation::Running) slide->setCurrentTime(slide->duration());
    }
};

TEST_F(SessionWindowBarsTest, FullScreenHidesTheTopBarOnTheRemoteDesktopUntilTheMouseNearsTheTop) {
    auto* button = window->mainMenu()->toolButton(YelmMainMenuViewController::kFullscreenCode);
    ASSERT_NE(button, nullptr);
    controller->btnFullscreenClick();
    ASSERT_TRUE(window->isFullScreen());
    EXPECT_TRUE(controller->isFullscreen());
    EXPECT_TRUE(window->remoteDesktop()->isFullscreen());
    EXPECT_EQ(window->fullscreenButtonImage(), "btn-restore");
    // On the remote desktop the bar slides away at once: up by its own
    // height, over the picture, then out of the way of clicks.
    EXPECT_FALSE(topBarShown());
    auto* bar = window->mainMenu();
    EXPECT_EQ(window->topBarSlide()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(window->topBarSlide()->endValue().toPoint(), QPoint(0, -bar->height()));
    EXPECT_FALSE(bar->isHidden()) << "still sliding";
    finishSlide();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->pos(), QPoint(0, -bar->height()));

    // Lingering at the top edge brings it back half a second later,
    // sliding down from above the window's edge.
    moveMouse(2);
    EXPECT_FALSE(topBarShown());
    ASSERT_TRUE(running([&] { return topBarShown(); }));
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(window->topBarSlide()->startValue().toPoint(), QPoint(0, -bar->height()));
    finishSlide();
    EXPECT_EQ(bar->pos(), QPoint(0, 0));

    // A hundred moves below it keep it; the 101st hides it.
    for (int i = 0; i < 100; ++i) moveMouse(400);
    EXPECT_FALSE(controller->topBar().hidePending());
    moveMouse(400);
    EXPECT_TRUE(controller->topBar().hidePending());
    ASSERT_TRUE(running([&] { return !topBarShown(); }));
    finishSlide();
    EXPECT_TRUE(bar->isHidden());

    // While a popover is open the mouse moves nothing.
    window->bottomBar()->btnComputer()->click();
    ASSERT_NE(window->computerMenu(), nullptr);
    EXPECT_TRUE(controller->anyPopoverShown());
    moveMouse(2);
    EXPECT_FALSE(controller->topBar().showPending());
    window->computerMenu()->ClosePopover();
    EXPECT_FALSE(controller->anyPopoverShown());

    // Another tab in full screen shows the bar, and moves leave it alone.
    controller->selectTab(ViewerController::Tab::FileTransfer);
    EXPECT_TRUE(topBarShown());
    finishSlide();
    EXPECT_FALSE(bar->isHidden());
    for (int i = 0; i < 150; ++i) moveMouse(400);
    EXPECT_FALSE(controller->topBar().hidePending());

    // Leaving full screen restores the window and the bar.
    controller->selectTab(ViewerController::Tab::RemoteDesktop);
    button->click();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_FALSE(controller->isFullscreen());
    EXPECT_FALSE(window->remoteDesktop()->isFullscreen());
    EXPECT_EQ(window->fullscreenButtonImage(), "btn-fullsize");
    EXPECT_TRUE(topBarShown());
    EXPECT_FALSE(bar->isHidden()) << "leaving full screen shows the bar at once";

    // Each way was one session event.
    controller->HandleCloseViewer();
    ASSERT_TRUE(running([&] { return terminated > 0; }));
    const std::string events = postedEvents();
    EXPECT_EQ(occurrences(events, "\"ct\":5125"), 1u) << events;
    EXPECT_EQ(occurrences(events, "\"ct\":5126"), 1u) << events;
}

TEST_F(SessionWindowBarsTest, LeavingFullScreenShowsTheBarsWithoutTheWindowManagersAnswer) {
    // A bare X server has no window manager to answer the window's state
    // change: here no state event reaches the window at all.
    class StateEventsLost final : public QObject {
    protected:
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::WindowStateChange; }
    } lost;
    window->installEventFilter(&lost);
    auto* bar = window->mainMenu();
    controller->btnFullscreenClick();
    EXPECT_TRUE(controller->isFullscreen());
    EXPECT_TRUE(window->menuBar()->isHidden());
    finishSlide();
    EXPECT_TRUE(bar->isHidden());

    controller->btnFullscreenClick();
    window->removeEventFilter(&lost);
    EXPECT_FALSE(controller->isFullscreen());
    EXPECT_FALSE(window->remoteDesktop()->isFullscreen());
    EXPECT_FALSE(window->menuBar()->isHidden());
    EXPECT_TRUE(topBarShown());
    EXPECT_FALSE(bar->isHidden());
    EXPECT_GE(window->sessionPage()->layout()->indexOf(bar), 0) << "the top bar is back above the picture";
    EXPECT_EQ(window->fullscreenButtonImage(), "btn-fullsize");
}

TEST_F(SessionWindowBarsTest, TheComputerMenuOffersAddingOnceUntilTheTechnicianCancels) {
    window->bottomBar()->btnComputer()->click();
    auto* menu = window->computerMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->description(), "ComputerMenuNoxa");
    EXPECT_TRUE(menu->IsShown());
    EXPECT_TRUE(menu->emergencyRebootBtn()->isEnabled());
    EXPECT_TRUE(menu->restartAndShutdownBtn()->isEnabled());
    ASSERT_NE(menu->addToMyPCsBtn(), nullptr);
    EXPECT_TRUE(menu->addToMyPCsBtn()->isEnabled());

    // Cancelling the name sheet keeps the entry.
    menu->addToMyPCsBtn()->click();
    EXPECT_FALSE(menu->IsShown());
    auto* sheet = window->addMyPCsName();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    // The sheet explains itself and offers the kit's buttons.
    EXPECT_EQ(sheet->informativeText()->text().toStdString(), viewer::VuLanguage::get("add_to_my_pcs"));
    EXPECT_EQ(sheet->okButton()->text().toStdString(), viewer::VuLanguage::get("ok"));
    EXPECT_EQ(sheet->cancelButton()->text().toStdString(), viewer::VuLanguage::get("cancel"));
    sheet->grab().save("/tmp/farlink-add-to-my-pcs.png");
    sheet->nameField()->setText("Front desk");
    sheet->cancelButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(sheet->nameField()->text().isEmpty());
    window->bottomBar()->btnComputer()->click();
    EXPECT_TRUE(menu->addToMyPCsBtn()->isEnabled());

    // A name sent: the request reaches the agent and the entry goes off.
    const size_t commands = agent->receivedOfType(kSystemCommandPacket).size();
    menu->addToMyPCsBtn()->click();
    sheet->nameField()->setText("Front desk");
    sheet->okButton()->click();
    ASSERT_TRUE(agentReceived(kSystemCommandPacket, commands + 1));
    window->bottomBar()->btnComputer()->click();
    EXPECT_FALSE(menu->addToMyPCsBtn()->isEnabled());
    menu->ClosePopover();
}

TEST_F(SessionWindowBarsTest, TheSessionOptionsMenuAndTheComputerMenuOfferAddingAlike) {
    // What the top bar's menus ask when they open.
    const auto source = controller->mainMenuHost();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isAddToMyPCsEnabled());

    // Added from the session-options menu before the computer menu was
    // ever opened: neither offers it again.
    const size_t commands = agent->receivedOfType(kSystemCommandPacket).size();
    source->mainMenuViewControllerDidSelectAction(608);
    auto* sheet = window->addMyPCsName();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    sheet->nameField()->setText("Front desk");
    sheet->okButton()->click();
    ASSERT_TRUE(agentReceived(kSystemCommandPacket, commands + 1));
    EXPECT_FALSE(source->isAddToMyPCsEnabled());
    window->bottomBar()->btnComputer()->click();
    ASSERT_NE(window->computerMenu(), nullptr);
    EXPECT_FALSE(window->computerMenu()->addToMyPCsBtn()->isEnabled());
    window->computerMenu()->ClosePopover();
}

TEST_F(SessionWindowBarsTest, TheBottomBarsToolsFollowTheTab) {
    auto* bar = window->bottomBar();
    EXPECT_FALSE(bar->remoteDesktopButtonsContainer()->isHidden());
    EXPECT_TRUE(bar->systemShellButtonsContainer()->isHidden());
    controller->selectTab(ViewerController::Tab::CommandLine);
    EXPECT_TRUE(bar->remoteDesktopButtonsContainer()->isHidden());
    EXPECT_FALSE(bar->systemShellButtonsContainer()->isHidden());
    // The single remote monitor leaves the monitor button off.
    EXPECT_FALSE(bar->remoteDesktopMonitorButton()->isEnabled());
    EXPECT_EQ(bar->btnComputer()->titleForState(viewer::kButtonStateNormal).toStdString(), "  computer");
}

}  // namespace
