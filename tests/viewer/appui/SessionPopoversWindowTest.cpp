// The session window's toolbar popovers in a real session, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include <functional>

#include "SessionWindowFixture.h"
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"
#include "viewer/app/sessionwindow/SessionPopovers.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"

namespace {

using viewertest::SessionWindowFixture;

// Sends a synthetic left-button mouse event straight to the widget, without the event queue, so
// the widget has reacted before the call returns; `at` is in the widget's own coordinates and the
// global point is mapped from it.
void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // A move names no button as its cause while `buttons` still reports the held left button, as
    // in a drag; a press or release names the left button.
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

class SessionPopoversWindowTest : public SessionWindowFixture {
protected:
    // A default session, with no extra login or lookup values.
    void SetUp() override { startSession(Session{}); }
};

TEST_F(SessionPopoversWindowTest, TheSessionButtonOpensItsPopoverWhoseDisconnectEntryAsksFirst) {
    ASSERT_TRUE(showing(window->sessionPage()));
    EXPECT_FALSE(window->hasPopoverVisible());
    window->sessionButton()->click();
    viewer::SessionPopover* popover = window->popovers().sessionPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->IsShown());
    // The standalone flavour has the full layout.
    EXPECT_EQ(popover->nibName(), "SessionPopover");
    EXPECT_NE(popover->TransferShareBtn, nullptr);
    // No voice call runs and none is offered yet.
    EXPECT_EQ(popover->StartVoipCallBtn->text().toStdString(), viewer::VuLanguage::get("start_voip_call"));
    EXPECT_FALSE(popover->StartVoipCallBtn->isEnabled());
    EXPECT_TRUE(window->hasPopoverVisible());
    EXPECT_TRUE(controller->anyPopoverShown());

    // Disconnecting first closes the popover and then asks through an alert instead of ending the
    // session at once.
    popover->DisconnectBtn->click();
    EXPECT_FALSE(popover->IsShown());
    EXPECT_FALSE(controller->anyPopoverShown());
    ASSERT_NE(window->openAlert(), nullptr);
    EXPECT_EQ(window->openAlert()->informativeText().toStdString(), viewer::VuLanguage::get("disconnect_confirm"));
}

TEST_F(SessionPopoversWindowTest, TheNetworkStatisticsTearOffAndAnEmptyServerListIsNotIndexed) {
    ASSERT_TRUE(showing(window->sessionPage()));
    // A lookup without servers: the statistics show no gateway.
    controller->sessionData()->publishLookup(viewer::LookupValues{});
    // The display button opens the statistics as a Qt::Popup, which the drag below turns into a
    // Qt::Tool window.
    controller->didClickShowDisplayButton();
    QWidget* popup = window->networkStatisticsPopover();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->windowType(), Qt::Popup);

    // A drag tears it off into a window of its own, which a new click
    // leaves where it is.
    mouse(popup, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    // The move reaches four times the platform's drag start distance to the right, and 35 points
    // down; with a distance of 10, that is from (5,5) to (45,40), far past the threshold.
    mouse(popup, QEvent::MouseMove, QPoint(5 + 4 * QApplication::startDragDistance(), 40), Qt::LeftButton);
    auto* detachable = dynamic_cast<viewer::DetachablePopup*>(popup);
    ASSERT_NE(detachable, nullptr);
    EXPECT_TRUE(detachable->detached());
    EXPECT_EQ(popup->windowType(), Qt::Tool);
    EXPECT_TRUE(popup->isVisible());
    const QPoint placed = popup->pos();
    // A second click on the display button shows the torn-off window again without moving it back.
    controller->didClickShowDisplayButton();
    EXPECT_EQ(popup->pos(), placed);
}

TEST_F(SessionPopoversWindowTest, TheBottomBarsSessionAndCommandLineButtonsOpenTheirPopovers) {
    ASSERT_TRUE(showing(window->sessionPage()));
    viewer::NoxaBottomBarViewController* bar = window->bottomBar();
    auto& popovers = window->popovers();
    // The button is turned on by hand, so that the click is not dropped by a disabled button
    // whatever state the session left it in.
    bar->btnSession()->setEnabled(true);
    bar->btnSession()->click();
    ASSERT_NE(popovers.sessionPopover(), nullptr);
    EXPECT_TRUE(popovers.sessionPopover()->IsShown());

    struct Case {
        const char* name;
        viewer::NoxaButton* button;
        std::function<viewer::VuPopover*()> popover;
    };
    const Case cases[] = {
        {"end", bar->systemShellEndButton(), [&] { return popovers.endShellMenu(); }},
        {"type", bar->systemShellTypeButton(), [&] { return popovers.shellTypeMenu(); }},
        {"run", bar->systemShellRunButton(), [&] { return popovers.runMenu(); }},
    };
    // Each menu is closed before the next button is clicked, so the check of visible popovers
    // concerns the menu just opened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Turned on by hand for the same reason as the session button.
        c.button->setEnabled(true);
        c.button->click();
        viewer::VuPopover* popover = c.popover();
        ASSERT_NE(popover, nullptr);
        EXPECT_TRUE(popover->IsShown());
        // A command-line menu sets the session popover aside.
        EXPECT_FALSE(popovers.sessionPopover()->IsShown());
        EXPECT_TRUE(window->hasPopoverVisible());
        popover->ClosePopover();
    }
    // Nothing reports PowerShell on the remote computer yet.
    ASSERT_NE(popovers.shellTypeMenu()->outlet("windowsPowerShellBtn"), nullptr);
    EXPECT_FALSE(popovers.shellTypeMenu()->outlet("windowsPowerShellBtn")->isEnabled());
}

TEST(DetachablePopupTest, OnlyTheNetworkStatisticsTearOff) {
    // The shared QApplication has to exist before any widget is built.
    farlink::test::qtApplication();
    // Declared before the popup so that the popup is destroyed first, while its owner is still
    // alive.
    QWidget owner;
    viewer::DetachablePopup popup("SessionPopover", &owner);
    popup.resize(50, 50);
    popup.show();
    mouse(&popup, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    // A drag of 40 points each way from the press, past the usual start distance, still leaves a
    // popup with the session popover's layout attached and still a Qt::Popup.
    mouse(&popup, QEvent::MouseMove, QPoint(45, 45), Qt::LeftButton);
    EXPECT_FALSE(popup.detached());
    EXPECT_EQ(popup.windowType(), Qt::Popup);
}

}  // namespace
