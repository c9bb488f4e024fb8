// The session window's reactions to its own window without a window: the
// minimised window's suspension, the window level, the saved frame, on a
// recording view with the main queue on a fake clock.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "viewer/app/ViewerControllerFixture.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/net/NetworkThread.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/config/VuLanguage.h"

namespace {

using namespace std::chrono_literals;
using viewer::ViewerController;

// Records the window-frame calls besides what the recording view records.
class WindowView final : public test::app::RecordingView {
public:
    // Records pauseKeyboardControlMode as "pause"/"resume"; the tests below count these to see
    // suspension.
    void pauseKeyboardControlMode(bool pause) override { calls.push_back(pause ? "pause" : "resume"); }
    void setAlwaysOnTop(bool onTop) override { calls.push_back(onTop ? "onTop" : "normalLevel"); }
    void bringToFront() override { calls.push_back("front"); }
    void setTopBarShown(bool shown, bool animate) override {
        calls.push_back(std::string(shown ? "barShown" : "barHidden") + (animate ? "+animate" : ""));
    }
    void setWindowFrame(double x, double y, double width, double height) override {
        calls.push_back("frame:" + std::to_string(int(x)) + "," + std::to_string(int(y)) + "," +
                        std::to_string(int(width)) + "," + std::to_string(int(height)));
    }
    void toggleFullScreen() override { calls.push_back("toggleFullScreen"); }
};

// Uses the fixture with WindowView so window-level, frame, bar and full-screen calls are recorded.
class ViewerControllerWindowTest : public test::app::ViewerControllerFixture<WindowView> {
protected:
    // The directory, store and settings model are created before the base SetUp runs. TearDown
    // undoes this in reverse, after the base TearDown.
    void SetUp() override {
        std::filesystem::create_directories(home);
        store = std::make_unique<platform::UserDefaults>(home / "settings.json", 0);
        settings = std::make_shared<viewer::ConfigFileModel>(*store);
        ViewerControllerFixture::SetUp();
    }
    void TearDown() override {
        ViewerControllerFixture::TearDown();
        settings.reset();
        store.reset();
        std::filesystem::remove_all(home);
    }

    // The process ID in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("farlink-window-" + std::to_string(::getpid()));
    std::unique_ptr<platform::UserDefaults> store;
};

// Minimising first records normalLevel and nothing else. After 59 s the suspension is still
// pending with no pause; the 60th second records the pause and clears the pending flag.
TEST_F(ViewerControllerWindowTest, AMinuteMinimisedSuspendsTheRemoteScreen) {
    controller->windowWillMiniaturize();
    controller->windowDidMiniaturize();
    EXPECT_EQ(view->calls, std::vector<std::string>{"normalLevel"}) << "a minimised window leaves the top";
    advance(59s);
    EXPECT_TRUE(controller->remoteDesktopSuspendPending());
    EXPECT_EQ(view->count("pause"), 0u);
    advance(1s);
    EXPECT_FALSE(controller->remoteDesktopSuspendPending());
    EXPECT_EQ(view->count("pause"), 1u);
    // Restored away from the remote-desktop tab: it stays suspended; the
    // stored level comes back with the window in front.
    view->calls.clear();
    controller->windowDidDeminiaturize();
    // Restoring records front before the stored normalLevel level.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"front", "normalLevel"}));
}

// Restoring at 59 s cancels the pending suspension, and 10 s more bring no pause.
TEST_F(ViewerControllerWindowTest, RestoringWithinTheMinuteKeepsTheRemoteScreenRunning) {
    controller->windowDidMiniaturize();
    advance(59s);
    controller->windowDidDeminiaturize();
    advance(10s);
    EXPECT_EQ(view->count("pause"), 0u);
    EXPECT_FALSE(controller->remoteDesktopSuspendPending());
    // Minimised again: a fresh minute.
    controller->windowDidMiniaturize();
    advance(30s);
    controller->windowDidMiniaturize();
    advance(59s);
    EXPECT_EQ(view->count("pause"), 0u);
    advance(1s);
    EXPECT_EQ(view->count("pause"), 1u);
}

TEST_F(ViewerControllerWindowTest, TheSavedFrameAppliesOnlyWhenComplete) {
    struct Case {
        const char* x;
        const char* y;
        const char* width;
        const char* height;
        const char* applied;
    };
    // The view truncates with int, so "12.000000" is recorded as 12. A width of 0, an x of -1 or
    // an empty x leaves the frame untouched.
    const Case cases[] = {
        {"0", "0", "800", "600", "frame:0,0,800,600"},
        {"12.000000", "30.000000", "1024.000000", "700.000000", "frame:12,30,1024,700"},
        {"10", "10", "0", "600", nullptr},
        {"-1", "10", "800", "600", nullptr},
        {"", "10", "800", "600", nullptr},
    };
    for (const auto& c : cases) {
        view->calls.clear();
        settings->setKey(viewer::ConfigFileModel::kWindowX, c.x, false);
        settings->setKey(viewer::ConfigFileModel::kWindowY, c.y, false);
        settings->setKey(viewer::ConfigFileModel::kWindowWidth, c.width, false);
        settings->setKey(viewer::ConfigFileModel::kWindowHeight, c.height, true);
        controller->PositionWindowFromIniParameters();
        if (c.applied) {
            EXPECT_EQ(view->calls, std::vector<std::string>{c.applied}) << c.x << " " << c.width;
        } else {
            EXPECT_TRUE(view->calls.empty()) << c.x << " " << c.width;
        }
    }
}

// The click only asks the window to toggle full screen; isFullscreen stays false until the window
// reports the change.
TEST_F(ViewerControllerWindowTest, FullScreenIsOnlyAskedOfTheWindowAndMovesNeedIt) {
    controller->btnFullscreenClick();
    EXPECT_EQ(view->calls, std::vector<std::string>{"toggleFullScreen"});
    EXPECT_FALSE(controller->isFullscreen());
    // Outside full screen the mouse leaves the bar alone.
    controller->onMouseMoved(2);
    EXPECT_FALSE(controller->topBar().showPending());
    // Leaving full screen shows the bar at once, without animation.
    controller->showMainMenuBar(false, true);
    view->calls.clear();
    // Leaving full screen records barShown with no +animate suffix.
    controller->windowWillExitFullScreen();
    EXPECT_EQ(view->calls, std::vector<std::string>{"barShown"});
}

}  // namespace
