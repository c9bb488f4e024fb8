// The session window's top bar in a real session: the controller, its
// window (offscreen) and the session against the simulated back end,
// gateway and agent on loopback.

#include <gtest/gtest.h>

#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/gateway/FakeGateway.h"
#include "support/QtApplication.h"
#include "viewer/app/MainMenuHost.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/app/ViewerWindow.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"

namespace {

using namespace std::chrono_literals;
using namespace viewertest;
using fixtures::FakeAgent;
using fixtures::FakeAgentLogin;
using fixtures::FakeGateway;
using viewer::ViewerController;
using viewer::ViewerWindow;
using viewer::YelmMainMenuViewController;

// Records the dispatcher's announcements in the order they arrive, as "will:" or "did:" followed
// by the item type, so a test can check both the pairing and the order.
class Announcements : public viewer::YelmMainMenuItemActionDispatcherDelegate {
public:
    void mainMenuItemActionDispatcherWillPerformAction(viewer::YelmMainMenuItemActionDispatcher&, int64_t type,
                                                       bool) override {
        seen.push_back("will:" + std::to_string(type));
    }
    void mainMenuItemActionDispatcherDidPerformAction(viewer::YelmMainMenuItemActionDispatcher&, int64_t type,
                                                      bool) override {
        seen.push_back("did:" + std::to_string(type));
    }
    std::vector<std::string> seen;
};

// Builds the whole connection chain: an agent, a gateway that forwards to the agent's port, and a
// back end whose lookup answer points at the gateway, with the agent's password.
class MainMenuWindowTest : public ViewerTestBase {
protected:
    void SetUp() override {
        // The Qt application must exist before any widget is created.
        farlink::test::qtApplication();
        ViewerTestBase::SetUp();
        agent = FakeAgent::listen(*network, *main);
        ASSERT_TRUE(agent);
        login = std::make_unique<FakeAgentLogin>(agent, FakeAgentLogin::Script());
        FakeGateway::Script script;
        // The gateway's reply names the same server id that Start passes below.
        script.openReplies = {"200 CONNECTED SERVER-UID"};
        script.agentPort = agent->port();
        gateway = FakeGateway::listen(*network, script);
        ASSERT_TRUE(gateway);
        // Every back-end request gets this lookup answer, which carries the gateway's port and the
        // password from the agent's login script, so the viewer logs in with what the agent
        // expects.
        server.setDefaultAnswer(
            {200, {}, lookupAnswer("<servers><server><uid>UID-1</uid><gatewayip>127.0.0.1</gatewayip>"
                                   "<gatewaytcpport>" + std::to_string(gateway->port()) +
                                   "</gatewaytcpport><serverpasswd>" + FakeAgentLogin::Script().password +
                                   "</serverpasswd></server></servers>")});

        manager->setSessionType(viewer::CommunicationManager::kStandalone);
        controller = ViewerController::initWithCommunicationManager(
            manager, ViewerController::Services{.network = *network,
                                                .terminateApplication = [] {},
                                                .viewerSettings = settings});
        // The controller takes ownership of the window through setView; the fixture keeps only a
        // raw pointer, which is valid while the controller lives.
        auto owned = std::make_unique<ViewerWindow>(controller);
        window = owned.get();
        controller->setView(std::move(owned));
        controller->showWindow(false);
        controller->Start(viewer::Viewer::DirectSessionParameters{.userName = "tech",
                                                                  .loginKey = "login-key",
                                                                  .requestKey = "req-key",
                                                                  .requestID = "77",
                                                                  .serverID = "SERVER-UID",
                                                                  .techName = "Tech"});
    }

    void TearDown() override {
        // The agent's handler is cleared first, so it stops calling into the viewer while the
        // session is torn down.
        agent->setPacketHandler({});
        if (const auto hub = controller->viewer()) hub->Disconnect();
        controller.reset();
        // Waits for pending network work to finish, then empties the main queue, before the base
        // class tears the rest down.
        network->sync([] {});
        main->drain();
        ViewerTestBase::TearDown();
    }

    // Polls the condition on the main loop, moving the simulated clock on by 10 ms each round that
    // it is false, with a limit of 20 seconds passed to runUntil.
    bool running(const std::function<bool()>& done) {
        return main->runUntil(
            [&] {
                if (done()) return true;
                clock->advance(10ms);
                return false;
            },
            std::chrono::seconds(20));
    }

    std::shared_ptr<FakeAgent> agent;
    std::unique_ptr<FakeAgentLogin> login;
    std::shared_ptr<FakeGateway> gateway;
    std::shared_ptr<ViewerController> controller;
    ViewerWindow* window = nullptr;
};

TEST_F(MainMenuWindowTest, TheReadySessionFeedsTheBarAndAChosenEntryReachesTheDispatcher) {
    YelmMainMenuViewController* bar = window->mainMenu();
    ASSERT_NE(bar, nullptr);
    // Before the session page shows, the bar has no active connection.
    EXPECT_FALSE(bar->connectionActive());
    ASSERT_TRUE(running([&] { return window->pages()->currentWidget() == window->sessionPage(); }));
    EXPECT_TRUE(bar->connectionActive());
    EXPECT_EQ(bar->connectionModel(), controller->connectionInfoModel());
    // The title names the status and the request once the window took it.
    // "<computer> - connected[v...]", or without the computer while its name is unknown.
    const QRegularExpression connected(QStringLiteral("^(.+ - )?connected\\[v"));
    ASSERT_TRUE(running([&] { return connected.match(window->windowTitle()).hasMatch(); }))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().contains("[#77]")) << window->windowTitle().toStdString();

    auto listener = std::make_shared<Announcements>();
    controller->mainMenuHost()->actionDispatcher().addDelegate(listener);
    bar->toolButton(YelmMainMenuViewController::kPreferencesCode)->click();
    QMenu* menu = bar->openedMenu();
    ASSERT_NE(menu, nullptr);
    QAction* feedback = nullptr;
    // Picks the preferences menu's action whose data is 64; if several match, the last one wins.
    for (QAction* action : menu->actions()) {
        if (action->data().toLongLong() == 64) feedback = action;
    }
    ASSERT_NE(feedback, nullptr);
    ASSERT_TRUE(feedback->isEnabled());
    feedback->trigger();
    // Closes the menu that stayed open after the trigger.
    bar->cancelOpenedMenu();
    // Each announcement is expected exactly once, the will before the did.
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"will:64", "did:64"}));
}

}  // namespace
