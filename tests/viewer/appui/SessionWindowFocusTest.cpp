// The session window's focus and sheet placement in a real session,
// offscreen: the remote screen's edge scrolling follows the window's main
// state, and the restart panel sits in the middle of the window.

#include <gtest/gtest.h>

#include <QTabWidget>

#include "SessionWindowFixture.h"
#include "viewer/app/dialogs/RestartShutdownPanel.h"
#include "viewer/screenui/RemoteDesktop.h"

namespace {

using viewertest::SessionWindowFixture;

class SessionWindowFocusTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        startSession(Session{});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(showing(window->sessionPage()));
    }
};

TEST_F(SessionWindowFocusTest, EdgeScrollingPausesWithTheMainStateOnlyOnTheRemoteDesktop) {
    ASSERT_TRUE(controller->isRemoteDesktopActive());
    viewer::RemoteDesktop* screen = window->remoteDesktop();
    // Edge scrolling runs only when the picture is not fitted.
    screen->setFitToWindow(false);
    screen->ResumeSizeScroller();
    ASSERT_TRUE(screen->isSizeScrollerRunning());

    controller->windowDidResignMain();
    EXPECT_FALSE(screen->isSizeScrollerRunning());
    controller->windowDidBecomeMain();
    EXPECT_TRUE(screen->isSizeScrollerRunning());

    // Away from the remote desktop the window's state leaves it alone.
    controller->selectTab(viewer::ViewerController::Tab::SystemInfo);
    ASSERT_FALSE(controller->isRemoteDesktopActive());
    screen->PauseSizeScroller();
    controller->windowDidBecomeMain();
    EXPECT_FALSE(screen->isSizeScrollerRunning());
}

TEST_F(SessionWindowFocusTest, TheRestartPanelIsCentredVerticallyInTheWindow) {
    window->resize(900, 700);
    controller->showRestartShutdownPanel();
    viewer::RestartShutdownPanel* panel = window->restartPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    const QRect area = window->geometry();
    const int middle = area.top() + area.height() / 2;
    EXPECT_NEAR(panel->y() + panel->height() / 2, middle, 1);
}

}  // namespace
