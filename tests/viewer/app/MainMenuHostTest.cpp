// The session window's side of its top bar, without a window.

#include "viewer/app/MainMenuHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingView.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "viewer/app/ViewerController.h"
#include "viewer/app/VuLanguage.h"

namespace {

using test::app::RecordingView;
using viewer::MainMenuHost;
using viewer::ViewerController;
using viewer::YelmMainMenuItemActionDispatcher;
using viewer::YelmMainMenuItemActionDispatcherDelegate;

// Adds the bar's connection-active switch to the recorded calls as "menuActive:1" or
// "menuActive:0", so the tests can watch it alone.
class MenuView : public RecordingView {
public:
    void setMainMenuConnectionActive(bool active) override {
        calls.push_back(std::string("menuActive:") + (active ? "1" : "0"));
    }
};

// A delegate that logs each announcement as "will:" or "did:" followed by the action number, so
// the order around each action can be compared.
class Announcements : public YelmMainMenuItemActionDispatcherDelegate {
public:
    void mainMenuItemActionDispatcherWillPerformAction(YelmMainMenuItemActionDispatcher&, int64_t type, bool) override {
        seen.push_back("will:" + std::to_string(type));
    }
    void mainMenuItemActionDispatcherDidPerformAction(YelmMainMenuItemActionDispatcher&, int64_t type, bool) override {
        seen.push_back("did:" + std::to_string(type));
    }
    std::vector<std::string> seen;
};

class MainMenuHostTest : public testing::Test {
protected:
    // The clock and the headless main queue are installed before the controller is built, since
    // its work is posted there. The window is then shown and the queue drained, and the log is
    // cleared so each test starts from an empty record.
    void SetUp() override {
        viewer::VuLanguage::setStrings({});
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        controller = ViewerController::initWithCommunicationManager(
            nullptr,
            ViewerController::Services{.network = network, .terminateApplication = [] {}, .viewerSettings = nullptr});
        auto owned = std::make_unique<MenuView>();
        view = owned.get();
        controller->setView(std::move(owned));
        controller->showWindow(true);
        main->drain();
        view->calls.clear();
    }

    // The controller is released first and the queue drained once more, so anything posted while
    // it goes still finds a queue installed; only then are the shared queue and clock removed.
    void TearDown() override {
        controller.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    platform::NetworkThread network{clock};
    std::shared_ptr<ViewerController> controller;
    MenuView* view = nullptr;
};

TEST_F(MainMenuHostTest, AChosenActionIsAnnouncedBeforeAndAfterThroughTheDispatcher) {
    const auto host = controller->mainMenuHost();
    // The controller keeps one host: asking twice returns the same pointer.
    ASSERT_EQ(host, controller->mainMenuHost());
    auto listener = std::make_shared<Announcements>();
    host->actionDispatcher().addDelegate(listener);
    host->mainMenuViewControllerDidSelectAction(305);
    host->mainMenuViewControllerDidSelectAction(4352);
    // Each action is announced twice, "will" before "did", and one action is fully announced
    // before the next begins.
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"will:305", "did:305", "will:4352", "did:4352"}));
}

TEST_F(MainMenuHostTest, TheBarHearsOfStatusChangesOnly) {
    controller->setSessionStatus(ViewerController::kStatusConnecting);
    controller->setSessionStatus(ViewerController::kStatusConnected);
    controller->setSessionStatus(ViewerController::kStatusConnected);
    controller->setSessionStatus(ViewerController::kStatusEnded);
    // Four status updates give only two calls: the repeated Connected adds nothing, and the bar is
    // switched on once and then off once.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"menuActive:1", "menuActive:0"}));
}

TEST_F(MainMenuHostTest, AnswersWithoutASessionReadAsNo) {
    const auto host = controller->mainMenuHost();
    EXPECT_FALSE(host->isWindowsSession());
    EXPECT_FALSE(host->isAppletSession());
    // With no session there is no server data.
    EXPECT_EQ(host->mainMenuViewControllerServerData(), nullptr);
    // A connection object is still handed out, and it reports no video chat running.
    ASSERT_NE(host->mainMenuViewControllerConnection(), nullptr);
    EXPECT_FALSE(host->mainMenuViewControllerConnection()->videoChatIsRunning());
    // Indices outside the tab table change nothing.
    host->mainMenuViewControllerDidSelectTab(0);
    host->mainMenuViewControllerDidSelectTab(6);
    EXPECT_FALSE(controller->isRemoteDesktopActive());
}

}  // namespace
