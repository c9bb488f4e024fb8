// The session window's toolbar popovers in a real session, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include "SessionWindowFixture.h"
#include "viewer/app/SessionPopovers.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"

namespace {

using viewertest::SessionWindowFixture;

void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

class SessionPopoversWindowTest : public SessionWindowFixture {
protected:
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
    controller->didClickShowDisplayButton();
    QWidget* popup = window->networkStatisticsPopover();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->windowType(), Qt::Popup);

    // A drag tears it off into a window of its own, which a new click
    // leaves where it is.
    mouse(popup, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    mouse(popup, QEvent::MouseMove, QPoint(5 + 4 * QApplication::startDragDistance(), 40), Qt::LeftButton);
    auto* detachable = dynamic_cast<viewer::DetachablePopup*>(popup);
    ASSERT_NE(detachable, nullptr);
    EXPECT_TRUE(detachable->detached());
    EXPECT_EQ(popup->windowType(), Qt::Tool);
    EXPECT_TRUE(popup->isVisible());
    const QPoint placed = popup->pos();
    controller->didClickShowDisplayButton();
    EXPECT_EQ(popup->pos(), placed);
}

TEST(DetachablePopupTest, OnlyTheNetworkStatisticsTearOff) {
    farlink::test::qtApplication();
    QWidget owner;
    viewer::DetachablePopup popup("SessionPopover", &owner);
    popup.resize(50, 50);
    popup.show();
    mouse(&popup, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    mouse(&popup, QEvent::MouseMove, QPoint(45, 45), Qt::LeftButton);
    EXPECT_FALSE(popup.detached());
    EXPECT_EQ(popup.windowType(), Qt::Popup);
}

}  // namespace
