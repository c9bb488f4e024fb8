// The session window's controller without a window: a recording view, the
// main queue and its timers on a fake clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "viewer/app/ViewerControllerFixture.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/net/NetworkThread.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/config/VuLanguage.h"

namespace {

using namespace std::chrono_literals;
using test::app::RecordingView;
using viewer::ViewerController;

// Uses the shared fixture with its default recording view, main queue, fake clock and terminated
// counter.
class ViewerControllerTest : public test::app::ViewerControllerFixture<> {};

// The count goes up only in whole minutes: 59 s gives 0, 60 s gives 60, and 180 s gives 180. With
// no connection the status stays at connecting.
TEST_F(ViewerControllerTest, DurationCountsSixtySecondsAMinuteFromTheWindowsLoad) {
    advance(59s);
    EXPECT_EQ(controller->SessionDurationCount(), 0u);
    advance(1s);
    EXPECT_EQ(controller->SessionDurationCount(), 60u);
    advance(120s);
    EXPECT_EQ(controller->SessionDurationCount(), 180u);
    EXPECT_EQ(controller->sessionStatus(), ViewerController::kStatusConnecting);
}

TEST_F(ViewerControllerTest, TheChatPanelHearsHowTheSessionCloses) {
    // A stub chat panel that keeps every close kind it is sent, so the test can check which close
    // calls reach the chat.
    struct Chat final : viewer::ChatPanel {
        void SendCloseSessionMsg(int32_t kind) override { kinds.push_back(kind); }
        std::string chatPeerNickname() const override { return "Ana"; }
        std::vector<int32_t> kinds;
    };
    EXPECT_EQ(controller->GetChatPeerNickname(), "");
    const auto chat = std::make_shared<Chat>();
    controller->setChatPanel(chat);
    EXPECT_EQ(controller->GetChatPeerNickname(), "Ana");
    // Without a connection there is no one to tell on a close or a
    // cancelled prompt; a close after a session transfer tells the chat
    // all the same.
    controller->HandleCloseViewer();
    controller->handleViewerClose(viewer::ChatPanel::kSessionPaused);
    controller->CloseViewer(viewer::ChatPanel::kSessionSuspended);
    main->drain();
    // Of the three close calls, only CloseViewer with kSessionSuspended reaches the chat.
    EXPECT_EQ(chat->kinds, std::vector<int32_t>{viewer::ChatPanel::kSessionSuspended});
    EXPECT_GE(terminated, 1);
}

// The expected list below shows the pattern: blocking tab 0 pauses control mode and freeing it
// resumes it.
TEST_F(ViewerControllerTest, ControlModeRestsWhileTheRemoteScreenOrTheWindowsFocusIsAway) {
    // The remote user blocks the remote desktop, then frees it.
    controller->ChangeTabStatus(0, true);
    main->drain();
    controller->ChangeTabStatus(0, false);
    main->drain();
    // The technician turns to another application and back: held keys
    // are released before the keyboard is let go of.
    controller->windowDidResignKey();
    controller->windowDidBecomeKey();
    std::vector<std::string> keyboard;
    // Keeps only control-mode calls and sendDownKeys, so other recorded calls do not upset the
    // exact sequence checked below.
    std::copy_if(view->calls.begin(), view->calls.end(), std::back_inserter(keyboard), [](const std::string& call) {
        return call.starts_with("controlMode:") || call == "sendDownKeys";
    });
    EXPECT_EQ(keyboard, (std::vector<std::string>{"controlMode:pause", "controlMode:resume", "sendDownKeys",
                                                  "controlMode:pause", "controlMode:resume"}));
}

// The first call shows an alert; pressing its first button then shows overlay 7.
TEST_F(ViewerControllerTest, CannotConnectShowsTheAlertThenTwiceTheOverlay) {
    controller->DisplayCannotConnectWarning();
    main->drain();
    ASSERT_EQ(view->count("alert:error_|we_were_unable_to_connect_to_this_pc"), 1u);
    EXPECT_EQ(view->count("overlay:"), 0u);
    view->press(ViewerController::kFirstButton);
    main->drain();
    EXPECT_EQ(view->count("overlay:7:"), 1u);

    // Calls two and three show only the overlay, which brings it to 3 in all. The fourth call
    // shows the alert again, so the alert returns on every third call.
    controller->DisplayCannotConnectWarning();
    controller->DisplayCannotConnectWarning();
    main->drain();
    EXPECT_EQ(view->count("alert:"), 1u);
    EXPECT_EQ(view->count("overlay:7:"), 3u);
    controller->DisplayCannotConnectWarning();
    main->drain();
    EXPECT_EQ(view->count("alert:"), 2u);
}

// Reason 7 shows the overlay with a shutdown_session button and one countdown call at once.
TEST_F(ViewerControllerTest, ALostConnectionCountsDownTenSecondsThenReconnects) {
    controller->ShowReconnectView(7);
    main->drain();
    EXPECT_EQ(view->count("overlay:7:shutdown_session"), 1u);
    EXPECT_EQ(view->count("countdown:"), 1u);
    advance(9s);
    EXPECT_EQ(view->count("showLoading"), 0u);
    // The initial countdown call plus one per second gives 10 after 9 s; the tenth second
    // reconnects instead of counting.
    EXPECT_EQ(view->count("countdown:"), 10u);
    advance(1s);
    EXPECT_EQ(view->count("showLoading"), 1u);
    // One reconnection: the countdown stopped.
    advance(20s);
    EXPECT_EQ(view->count("showLoading"), 1u);
}

// Reasons 2 and 8 give a reconnect button, and the button starts loading instead of closing. Any
// other reason, 9 here, closes.
TEST_F(ViewerControllerTest, OverlayButtonReconnectsForDeclineAndDisconnectAndClosesOtherwise) {
    for (int32_t reason : {2, 8}) {
        controller->ShowReconnectView(reason);
        main->drain();
        EXPECT_EQ(view->count("overlay:" + std::to_string(reason) + ":reconnect"), 1u);
        const size_t before = view->count("showLoading");
        controller->reconnectViewControllerDidSelectClose();
        main->drain();
        EXPECT_EQ(view->count("showLoading"), before + 1);
    }
    EXPECT_EQ(terminated, 0);
    controller->ShowReconnectView(9);
    main->drain();
    controller->reconnectViewControllerDidSelectClose();
    main->drain();
    // No hub: the close ends the process at once.
    EXPECT_EQ(view->count("hideWindow"), 1u);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(controller->shouldClose());
}

// With no overlay shown, the click neither ends the process nor marks the controller to close.
TEST_F(ViewerControllerTest, CloseSessionClickWithoutAnOverlayDoesNothing) {
    controller->CloseSessionClick();
    main->drain();
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(controller->shouldClose());
}

TEST_F(ViewerControllerTest, TheCloseButtonAlwaysAsksAndOnlyYesCloses) {
    // windowShouldClose always returns false and asks with a yes/no alert; only the first button
    // (yes) ends the process.
    EXPECT_FALSE(controller->windowShouldClose());
    ASSERT_EQ(view->count("alert:close_viewer|end_the_current_session|[yes][no]"), 1u);
    view->press(ViewerController::kSecondButton);
    main->drain();
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(controller->shouldClose());

    EXPECT_FALSE(controller->windowShouldClose());
    view->press(ViewerController::kFirstButton);
    main->drain();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(controller->shouldClose());
}

// With transfers pending, the first yes leads to a second yes/no about cancelling them.
TEST_F(ViewerControllerTest, ClosingWithFileTransfersAsksAgainAndNoKeepsThemRunning) {
    view->transfersPending = true;
    controller->windowShouldClose();
    view->press(ViewerController::kFirstButton);
    main->drain();
    ASSERT_EQ(view->count("alert:event_warning|cancel_ftp_pending_warning|[yes][no]"), 1u);
    // No on the second question keeps the transfers running and the session open.
    view->press(ViewerController::kSecondButton);
    main->drain();
    EXPECT_EQ(view->count("cancelTransfers"), 0u);
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(controller->shouldClose());

    // Yes twice: the transfers are cancelled and the session closes.
    controller->windowShouldClose();
    view->press(ViewerController::kFirstButton);
    main->drain();
    view->press(ViewerController::kFirstButton);
    main->drain();
    EXPECT_EQ(view->count("cancelTransfers"), 1u);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(controller->shouldClose());
}

TEST_F(ViewerControllerTest, TheUploadButtonTellsThatFilesAreDroppedOnIt) {
    controller->ftpTopBarDidClick();
    main->drain();
    // The alert has an empty title and a single ok button.
    EXPECT_EQ(view->count("alert:|drag_and_drop_info|[ok]"), 1u) << testing::PrintToString(view->calls);
}

// With reason 7 and close false, the status becomes ended, the main view is hidden and overlay 7
// is shown, but the process keeps running.
TEST_F(ViewerControllerTest, EndOfConnectionWithoutAConnectionObject) {
    // A close still ends the process; other reasons show the overlay.
    controller->HandleConnectionEnded({.reason = 7, .close = false});
    main->drain();
    EXPECT_EQ(controller->sessionStatus(), ViewerController::kStatusEnded);
    EXPECT_EQ(view->count("hideMainView"), 1u);
    EXPECT_EQ(view->count("overlay:7:"), 1u);
    EXPECT_EQ(terminated, 0);

    // With close true, no further overlay is added and the process ends.
    controller->HandleConnectionEnded({.reason = 0, .close = true});
    main->drain();
    EXPECT_EQ(view->count("overlay:"), 1u);
    EXPECT_EQ(terminated, 1);
}

// name becomes the test's suffix, timeout and url go to CloseViewer, shown is how many
// remote_disconnect_in updates are expected before the close, and opens tells whether the address
// should be opened.
struct CountdownCase {
    const char* name;
    int32_t timeout;
    std::string url;
    int32_t shown;
    bool opens;
};

class CloseOrderTest : public ViewerControllerTest, public testing::WithParamInterface<CountdownCase> {};

// Example with a timeout of 3: after 3 s there are three remote_disconnect_in updates; the fourth
// second shows remote_disconnect_now and ends the process once. The five seconds after that add
// nothing.
TEST_P(CloseOrderTest, CountsDownAndClosesOnceOnTheTickAfterOne) {
    const auto& c = GetParam();
    controller->CloseViewer(c.timeout, c.url);
    main->drain();
    ASSERT_EQ(view->count("alert:disconnected|remote_disconnect_in|[ok]"), 1u);
    // Each tick shows the count, the first the timeout again.
    advance(std::chrono::seconds(c.shown));
    EXPECT_EQ(view->count("alertText:remote_disconnect_in"), size_t(c.shown));
    EXPECT_EQ(terminated, 0);
    advance(1s);
    EXPECT_EQ(view->count("alertText:remote_disconnect_now"), 1u);
    EXPECT_EQ(view->count("open:"), c.opens ? 1u : 0u);
    EXPECT_EQ(terminated, 1);
    advance(5s);
    EXPECT_EQ(terminated, 1);
}

// A timeout of 0 counts 15 seconds. Only the https address is opened; the file: address is never
// opened.
INSTANTIATE_TEST_SUITE_P(Orders, CloseOrderTest,
                         testing::Values(CountdownCase{"three_seconds", 3, "", 3, false},
                                         CountdownCase{"zero_means_fifteen", 0, "", 15, false},
                                         CountdownCase{"valid_url_opens", 2, "https://example.com/bye", 2, true},
                                         CountdownCase{"other_scheme_never_opens", 2, "file:///etc/passwd", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second order lowers the count from 10 to 1 on the sheet that is already open; within 2 s
// more the process has ended.
TEST_F(ViewerControllerTest, ASecondCloseOrderChangesTheCountWithoutASecondSheet) {
    controller->CloseViewer(10, "");
    main->drain();
    advance(2s);
    controller->CloseViewer(1, "");
    main->drain();
    EXPECT_EQ(view->count("alert:"), 1u);
    advance(2s);
    EXPECT_EQ(terminated, 1);
}

// Pressing the countdown's button ends the process at once, and the 40 s that follow do not end it
// a second time.
TEST_F(ViewerControllerTest, TheCountdownsButtonClosesAtOnceAndOnlyOnce) {
    controller->CloseViewer(30, "");
    main->drain();
    view->press(ViewerController::kFirstButton);
    main->drain();
    EXPECT_EQ(terminated, 1);
    advance(40s);
    EXPECT_EQ(terminated, 1);
}

// Here the tag names are matched in both lowercase and mixed case. An errornourl alone gives yes
// and no buttons.
TEST_F(ViewerControllerTest, ErrorDialogsOfferTheirButtonsAndOpenOnlyWebAddresses) {
    // Neither address: one button.
    controller->handleCustomErrorXML("<errormsg>Denied</errormsg>", false);
    main->drain();
    EXPECT_EQ(view->count("alert:Denied||[ok]"), 1u);
    view->press(ViewerController::kFirstButton);

    // Only the "no" address: yes and no, and yes opens nothing.
    controller->handleCustomErrorXML("<ErrorMsg>Busy</ErrorMsg><errornourl>https://no.example</errornourl>", false);
    main->drain();
    EXPECT_EQ(view->count("alert:Busy||[yes][no]"), 1u);
    view->press(ViewerController::kFirstButton);
    EXPECT_EQ(view->count("open:"), 0u);

    // A javascript: address is not opened; only the http address below is.
    controller->handleCustomErrorXML("<errormsg>Go</errormsg><errorokurl>javascript:alert(1)</errorokurl>", false);
    main->drain();
    view->press(ViewerController::kFirstButton);
    EXPECT_EQ(view->count("open:"), 0u);

    controller->handleCustomErrorXML("<errormsg>Go</errormsg><errorokurl>http://ok.example</errorokurl>", true);
    main->drain();
    view->press(ViewerController::kFirstButton);
    EXPECT_EQ(view->count("open:http://ok.example"), 1u);
    // The close flag ends the session after the button.
    EXPECT_EQ(terminated, 1);
}

// Of these four empty inputs, only the empty connecting error shows anything: the cannot-connect
// alert.
TEST_F(ViewerControllerTest, EmptyErrorsAndAlertsShowNothing) {
    controller->handleCustomErrorXML("", true);
    controller->handleErrorMessage("", true);
    controller->DisplayAlertBox("title", "", "ok", [](int64_t) {});
    controller->HandleConnectingError("", false);
    main->drain();
    // Only the cannot-connect alert of the empty connecting error.
    EXPECT_EQ(view->count("alert:"), 1u);
    EXPECT_EQ(view->count("alert:error_"), 1u);
    EXPECT_EQ(terminated, 0);
}

// The second one-button message comes while the first is showing, so it is dropped and its
// callback never runs. After the first is pressed, a third one shows.
TEST_F(ViewerControllerTest, AModalMessageWhileOneShowsIsDropped) {
    int clicked = 0;
    controller->DisplayModalWindowWithOneButton("t1", "x", "ok", [&] { ++clicked; });
    main->drain();
    controller->DisplayModalWindowWithOneButton("t2", "x", "ok", [&] { ++clicked; });
    main->drain();
    EXPECT_EQ(view->count("alert:"), 1u);
    view->press(ViewerController::kFirstButton);
    EXPECT_EQ(clicked, 1);
    controller->DisplayModalWindowWithOneButton("t3", "x", "ok", [&] { ++clicked; });
    main->drain();
    EXPECT_EQ(view->count("alert:t3"), 1u);
    view->press(ViewerController::kFirstButton);
}

TEST_F(ViewerControllerTest, AReplacedModalMessageLetsTheNextOneShow) {
    int clicked = 0;
    controller->DisplayModalWindowWithOneButton("t1", "x", "ok", [&] { ++clicked; });
    main->drain();
    // Another sheet takes the window's place without the first one's end.
    controller->windowShouldClose();
    controller->DisplayModalWindowWithOneButton("t2", "x", "ok", [&] { clicked += 10; });
    main->drain();
    EXPECT_EQ(view->count("alert:t2"), 1u);
    view->press(ViewerController::kFirstButton);
    EXPECT_EQ(clicked, 10);

    // A one-button sheet ended by the close countdown frees the way as well.
    controller->CloseViewer(2, "");
    main->drain();
    controller->DisplayModalWindowWithOneButton("t3", "x", "ok", [] {});
    main->drain();
    ASSERT_EQ(view->count("alert:t3"), 1u);
    // After 3 s the countdown of 2 has ended the sheet once; after that, t4 shows.
    advance(3s);
    EXPECT_EQ(view->count("endAlert"), 1u);
    controller->DisplayModalWindowWithOneButton("t4", "x", "ok", [] {});
    main->drain();
    EXPECT_EQ(view->count("alert:t4"), 1u);
}

// The folder is removed before and after, so the test starts and leaves without it.
TEST_F(ViewerControllerTest, TheConsolesDatabaseIsOpenedOnTheMainQueue) {
    const auto folder = platform::Paths::userLibrary() / "Farlink";
    std::filesystem::remove_all(folder);
    controller->UpdateSessionStatusToConsole(true);
    // The folder is only created once the main queue is drained.
    EXPECT_FALSE(std::filesystem::exists(folder));
    main->drain();
    EXPECT_TRUE(std::filesystem::exists(folder / "Data"));
    std::filesystem::remove_all(folder);
}

}  // namespace
