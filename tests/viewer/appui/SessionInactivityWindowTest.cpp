// A session that ends by itself: the inactivity warning of an idle
// technician, and the reconnect overlay of an agent that went away, with
// the real controller and window (offscreen) against the simulated back
// end, gateway and agent on the fake clock.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/gateway/FakeGateway.h"
#include "support/QtApplication.h"
#include "viewer/app/sessionwindow/InactivityTimeoutController.h"
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"
#include "viewer/app/sessionwindow/InteractionMenuController.h"
#include "viewer/app/sessionwindow/NoxaReconnectViewController.h"
#include "viewer/app/sessionwindow/SessionInactivityViewController.h"
#include "viewer/app/sessionwindow/SessionWindowRules.h"
#include "viewer/app/sessionwindow/ViewerWindow.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/screenui/RemoteDesktop.h"
#include "viewer/widgets/NoxaButton.h"

namespace {

using namespace std::chrono_literals;
using namespace viewertest;
using fixtures::FakeAgent;
using fixtures::FakeAgentLogin;
using fixtures::FakeGateway;
using viewer::ViewerController;

class SessionInactivityWindowTest : public SessionWindowFixture {
protected:
    // A session whose back end sets an inactivity timeout of `timeout`
    // seconds with a countdown of `countdown` (none: no settings), and
    // whose agent answers the keep-alives, so that minutes of fake time
    // pass without a drop.
    void open(std::optional<std::pair<int, int>> timeoutAndCountdown) {
        Session session;
        session.login.keepAliveAnswer = "OK";
        if (timeoutAndCountdown) {
            session.lookupExtra = "<session_idle_timeout_close>" + std::to_string(timeoutAndCountdown->first) +
                                  "</session_idle_timeout_close><session_idle_timeout_pause>" +
                                  std::to_string(timeoutAndCountdown->second) + "</session_idle_timeout_pause>";
        }
        startSession(session);
        ASSERT_TRUE(showing(window->sessionPage()));
    }
    void SetUp() override {}

    // The events of the last session-event post: each post carries every
    // event of the session so far.
    std::string lastPostedEvents() const {
        std::string last;
        for (const auto& request : server.requests()) {
            if (request.target.find("save_session_info") != std::string::npos) last = request.body;
        }
        for (std::string decoded = percentDecoded(last); decoded != last; decoded = percentDecoded(last)) {
            last = decoded;
        }
        return last;
    }

    // Moves the fake clock on a second at a time, letting the session's
    // packets flow between the steps, until `done` or `limit`.
    bool idleUntil(const std::function<bool()>& done, platform::Duration limit) {
        for (platform::Duration passed{}; passed < limit; passed += 1s) {
            if (done()) return true;
            clock->advance(1s);
            main->runUntil(done, 10ms);
        }
        return done();
    }
};

TEST_F(SessionInactivityWindowTest, AnIdleSessionWarnsThenEndsItselfWithTheExpiredEvent) {
    open(std::pair{60, 3});
    // The technician's last action, a click on the remote screen.
    auto* screen = window->remoteDesktop();
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), screen->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen, &click);

    // The check a minute after the ready answer finds no more than the
    // timeout; the next one warns.
    ASSERT_TRUE(idleUntil([&] { return window->inactivityWarning() != nullptr; }, 130s));
    auto* warning = window->inactivityWarning();
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->InformativeText()->text().toStdString(), "session_inactivity_warning");
    EXPECT_EQ(warning->OKButton()->text(), "ok");
    EXPECT_EQ(warning->CancelBtn()->text(), "cancel");

    // The countdown of 3 runs out on the fourth tick: the session ends as
    // an inactivity timeout, and its last events carry 4609 and 4612.
    ASSERT_TRUE(showing(window->reconnectPage()));
    EXPECT_EQ(window->inactivityWarning(), nullptr);
    EXPECT_EQ(window->reconnectText()->text(), "session_desconnected");
    EXPECT_EQ(window->reconnectButton()->text(), "shutdown_session");
    ASSERT_TRUE(running([&] { return lastPostedEvents().find("\"ct\":4612") != std::string::npos; }));
    const auto events = lastPostedEvents();
    EXPECT_EQ(occurrences(events, "\"ct\":4609"), 1u) << events;
    EXPECT_EQ(occurrences(events, "\"ct\":4611"), 0u) << events;
    EXPECT_EQ(terminated, 0);

    // Its main button closes the session.
    window->reconnectButton()->click();
    ASSERT_TRUE(running([&] { return terminated > 0; }));
}

TEST_F(SessionInactivityWindowTest, CancelKeepsTheSessionAndTheInteractionsMenuRestartsTheCheck) {
    // No timeout from the back end: the technician may choose one.
    open(std::nullopt);
    ASSERT_TRUE(controller->sessionData()->inactivity()->sessionInactivityTimeoutChangeEnabled);
    window->bottomBar()->remoteDesktopInteractionsButton()->click();
    auto* interactions = window->popovers().interactionMenu();
    ASSERT_NE(interactions, nullptr);
    EXPECT_TRUE(interactions->sessionInactivityTimeoutBtn->isEnabled());
    auto* menu = interactions->inactivityMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->button(0)->selected());
    menu->button(5)->click();
    EXPECT_EQ(controller->sessionData()->inactivity()->sessionInactivityTimeout, 300);
    EXPECT_TRUE(menu->button(5)->selected());
    EXPECT_FALSE(menu->button(0)->selected());

    controller->windowDidBecomeKey();
    ASSERT_TRUE(idleUntil([&] { return window->inactivityWarning() != nullptr; }, 400s));
    window->inactivityWarning()->CancelBtn()->click();
    main->drain();
    EXPECT_EQ(window->inactivityWarning(), nullptr);
    // No further warning until the timeout is chosen again.
    EXPECT_FALSE(idleUntil([&] { return window->inactivityWarning() != nullptr; }, 180s));
    EXPECT_EQ(window->pages()->currentWidget(), window->sessionPage());
    menu->button(5)->click();
    EXPECT_TRUE(controller->viewer()->inactivityCheckScheduled());
    controller->HandleCloseViewer();
    ASSERT_TRUE(running([&] { return terminated > 0; }));
    EXPECT_EQ(occurrences(lastPostedEvents(), "\"ct\":4610"), 1u) << lastPostedEvents();
}

// The inactivity menu on its own, with a delegate that records.
TEST(InactivityTimeoutMenu, ItMarksTheCurrentTimeoutAndSavesOnlyAfterYes) {
    farlink::test::qtApplication();
    struct Choices final : viewer::InactivityTimeoutDelegate {
        void onDidTimeoutSelected(uint32_t minutes) override { chosen.push_back(minutes); }
        void onDidSaveAsDefaultSelected() override { ++saves; }
        std::vector<uint32_t> chosen;
        int saves = 0;
    } choices;
    QWidget mainWindow;
    viewer::InactivityTimeoutController menu(&mainWindow, &choices, 1800, [](const std::string& key) { return key; });
    menu.loadViewIfNeeded();
    EXPECT_EQ(menu.inactivityTimeout(), 30u);
    for (uint32_t minutes : viewer::InactivityTimeoutController::kMinutes) {
        EXPECT_EQ(menu.button(minutes)->selected(), minutes == 30) << minutes;
    }
    EXPECT_EQ(menu.button(45)->text(), "session_inactivity_menu_45_min");
    EXPECT_EQ(menu.button(0)->text(), "session_inactivity_menu_disabled");

    // A tag that chooses nothing only refreshes the marks.
    menu.MenuClick(viewer::InactivityTimeoutController::kNoChoiceTag);
    EXPECT_TRUE(choices.chosen.empty());
    EXPECT_TRUE(menu.button(30)->selected());
    menu.button(0)->click();
    EXPECT_EQ(choices.chosen, std::vector<uint32_t>{0});
    EXPECT_TRUE(menu.button(0)->selected());
    EXPECT_FALSE(menu.button(30)->selected());

    // Saving asks first; only "yes" saves.
    const auto answer = [&](const char* button) {
        menu.SaveBtn()->click();
        auto* sheet = mainWindow.findChild<QMessageBox*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->text(), "warning");
        EXPECT_EQ(sheet->informativeText(), "save_session_inactivity_timeout_warning");
        for (auto* candidate : sheet->buttons()) {
            if (candidate->text() == button) candidate->click();
        }
        delete sheet;
    };
    answer("no");
    EXPECT_EQ(choices.saves, 0);
    answer("yes");
    EXPECT_EQ(choices.saves, 1);
}

TEST(ReconnectOverlayView, ALaterReasonKeepsWhatItLeavesUnset) {
    farlink::test::qtApplication();
    QWidget window;
    auto* overlay = new viewer::NoxaReconnectViewController({}, &window);
    overlay->loadViewIfNeeded();
    window.show();
    const auto show = [&](int32_t reason) {
        const auto presentation = viewer::SessionWindowRules::reconnectPresentationFor(reason);
        ASSERT_TRUE(presentation);
        overlay->setReason({reason, presentation->textKey, presentation->imageName, presentation->spinnerVisible,
                            presentation->buttonKey});
    };
    show(7);
    EXPECT_EQ(overlay->connectionImageName(), "icon-reconnecting");
    EXPECT_TRUE(overlay->iconImageView()->isVisible());
    EXPECT_TRUE(overlay->iconImageView()->isTurning());
    show(4);
    EXPECT_EQ(overlay->connectionImageName(), "icon-reconnecting");
    EXPECT_TRUE(overlay->iconImageView()->isVisible());
    EXPECT_EQ(overlay->closeSessionButton()->text(), "shutdown_session");
    show(8);
    EXPECT_EQ(overlay->connectionImageName(), "icon-disconnected");
    EXPECT_FALSE(overlay->iconImageView()->isVisible());
    EXPECT_EQ(overlay->informativeTextField()->text(), "session_desconnected");
    EXPECT_EQ(overlay->closeSessionButton()->text(), "reconnect");
    EXPECT_FALSE(overlay->cancelButton()->isVisible());
    // Without a delegate the buttons do nothing.
    overlay->closeSessionButton()->click();
    overlay->updateTimingLabel("9");
    EXPECT_EQ(overlay->informativeTextField()->text(), "9");
}

class ReconnectOverlayWindowTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        startSession({});
        ASSERT_TRUE(showing(window->sessionPage()));
    }
};

TEST_F(ReconnectOverlayWindowTest, AnAgentDropCountsDownAndReconnectsToTheSession) {
    agent->setPacketHandler({});
    agent->close();
    ASSERT_TRUE(showing(window->reconnectPage()));
    auto* overlay = window->reconnectView();
    EXPECT_TRUE(overlay->iconImageView()->isVisible());
    EXPECT_TRUE(overlay->iconImageView()->isTurning());
    EXPECT_EQ(overlay->connectionImageName(), "icon-reconnecting");
    EXPECT_FALSE(overlay->cancelButton()->isVisible());
    EXPECT_EQ(window->reconnectText()->text(), "connection_lost_temp");
    {
        // The turning ring is the kit's image view, turned around its centre.
        viewer::NoxaImageView* ring = overlay->iconImageView();
        ASSERT_FALSE(ring->pixmap().isNull());
        const QString folder = QDir::temp().filePath("farlink-screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(window->grab().save(folder + "/session-window-reconnecting.png"));
        ring->setLayerTransform(QTransform().rotate(90));
        EXPECT_TRUE(ring->grab().save(folder + "/session-window-reconnect-ring-turned.png"));
    }

    // A second agent behind a second gateway waits for the reconnection,
    // which the countdown starts by itself after ten seconds.
    auto second = FakeAgent::listen(*network, *main);
    ASSERT_TRUE(second);
    FakeAgentLogin secondLogin(second, FakeAgentLogin::Script());
    FakeGateway::Script script;
    script.openReplies = {"200 CONNECTED SERVER-UID"};
    script.agentPort = second->port();
    auto secondGateway = FakeGateway::listen(*network, script);
    ASSERT_TRUE(secondGateway);
    server.setDefaultAnswer(
        {200, {}, lookupAnswer("<servers><server><uid>UID-1</uid><gatewayip>127.0.0.1</gatewayip><gatewaytcpport>" +
                               std::to_string(secondGateway->port()) + "</gatewaytcpport><serverpasswd>" +
                               FakeAgentLogin::Script().password + "</serverpasswd></server></servers>")});
    const size_t lookups = server.requests().size();
    clock->advance(9s);
    main->drain();
    EXPECT_EQ(window->pages()->currentWidget(), window->reconnectPage());
    EXPECT_EQ(server.requests().size(), lookups);
    clock->advance(1s);
    main->drain();
    ASSERT_TRUE(showing(window->sessionPage()));
    EXPECT_GT(server.requests().size(), lookups);
    EXPECT_EQ(controller->sessionStatus(), ViewerController::kStatusConnected);
    EXPECT_EQ(terminated, 0);
    second->setPacketHandler({});
    if (const auto hub = controller->viewer()) hub->Disconnect();
}

}  // namespace
