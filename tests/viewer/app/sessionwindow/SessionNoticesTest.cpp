// What the session window puts in front of the technician on its own: the
// start-up notices after each build of the session interface, and the
// inactivity warning with its countdown. The controller runs with a hub
// whose back-end lookup goes nowhere; the view records what it is told.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "viewer/app/RecordingView.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/app/sessionwindow/ViewerController.h"

namespace {

using namespace std::chrono_literals;
using test::app::RecordingView;
using viewer::ViewerController;

class NoticeView : public RecordingView {
public:
    void setChatButtonEnabled(bool enabled) override { calls.push_back(enabled ? "chat:on" : "chat:off"); }
};

class SessionNoticesTest : public viewertest::ViewerTestBase {
protected:
    void SetUp() override { ViewerTestBase::SetUp(); }
    void TearDown() override {
        if (controller) {
            if (const auto hub = controller->viewer()) hub->Disconnect();
        }
        controller.reset();
        ViewerTestBase::TearDown();
    }

    // A session window with a hub, for a background session or not.
    void open(bool isQUIL) {
        if (controller) {
            if (const auto hub = controller->viewer()) hub->Disconnect();
        }
        controller = ViewerController::initWithCommunicationManager(
            manager, ViewerController::Services{
                         .network = *network, .terminateApplication = [] {}, .viewerSettings = settings});
        auto owned = std::make_unique<NoticeView>();
        view = owned.get();
        controller->setView(std::move(owned));
        controller->Start(viewer::Viewer::DirectSessionParameters{
            .userName = "tech", .loginKey = "k", .requestKey = "r", .requestID = "77", .serverID = "SRV-1"});
        controller->sessionData()->updateLaunch([isQUIL](viewer::LaunchValues& launch) { launch.IsQUIL = isQUIL; });
        main->drain();
        view->calls.clear();
    }
    // The notices and buttons the series asked for so far.
    std::vector<std::string> shown() const {
        std::vector<std::string> result;
        for (const auto& call : view->calls) {
            if (call.starts_with("notice:") || call.starts_with("shortcuts:") || call.starts_with("monitors:") ||
                call.starts_with("chat:")) {
                result.push_back(call);
            }
        }
        return result;
    }
    void series() {
        controller->showNextWarning();
        main->drain();
    }
    std::string stored(const std::string& key) { return settingsStore->string(key).value_or("<none>"); }

    std::shared_ptr<ViewerController> controller;
    NoticeView* view = nullptr;
};

// MARK: - Start-up notices

TEST_F(SessionNoticesTest, AnOrdinarySessionShowsTheOptionKeyNoticeOnceAndItsAnswerIsStored) {
    open(false);
    series();
    EXPECT_EQ(shown(), std::vector<std::string>{"notice:OPTION_KEY_INFO|notice_continue"});
    EXPECT_EQ(controller->warningType(), ViewerController::kOptionKeyInfo);
    ASSERT_TRUE(view->noticeOk);
    view->noticeOk(true);
    EXPECT_EQ(stored("option_key_info_show_again_key"), "1");
    EXPECT_EQ(controller->warningType(), ViewerController::kShortcutsHelp);
    // The next build of the interface (a reconnection) goes on from there:
    // the shortcuts help is a background session's only.
    series();
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(controller->warningType(), ViewerController::kWarningsDone);
    series();
    EXPECT_EQ(shown().size(), 1u);
}

TEST_F(SessionNoticesTest, ANoticeWhoseSettingIsOnIsSkipped) {
    settingsStore->set("option_key_info_show_again_key", "1");
    settings = std::make_shared<viewer::ConfigFileModel>(*settingsStore);
    open(false);
    series();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(controller->warningType(), ViewerController::kWarningsDone);
}

TEST_F(SessionNoticesTest, ABackgroundSessionDisablesMonitorsAndChatAndEndsAtTheShortcutsHelp) {
    settingsStore->set("quil_warning_dont_show", "1");
    settingsStore->set("option_key_info_show_again_key", "yes");
    settings = std::make_shared<viewer::ConfigFileModel>(*settingsStore);
    open(true);
    series();
    EXPECT_EQ(shown(), (std::vector<std::string>{"monitors:off", "chat:off", "shortcuts:"}));
    EXPECT_EQ(controller->warningType(), ViewerController::kShortcutsHelp);

    // With no setting stored, the background-session notice comes first
    // and its unticked answer is stored as "0"; the Option-key notice
    // follows at the next build.
    settingsStore->set("quil_warning_dont_show", "");
    settingsStore->set("option_key_info_show_again_key", "");
    settings = std::make_shared<viewer::ConfigFileModel>(*settingsStore);
    open(true);
    series();
    EXPECT_EQ(shown(), (std::vector<std::string>{"monitors:off", "chat:off", "notice:QUIL.Warning.Message|notice_continue"}));
    view->noticeOk(false);
    EXPECT_EQ(stored("quil_warning_dont_show"), "0");
    view->calls.clear();
    series();
    EXPECT_EQ(shown(), std::vector<std::string>{"notice:OPTION_KEY_INFO|notice_continue"});
}

TEST_F(SessionNoticesTest, OnlyTheNoticeShownLastStoresItsAnswer) {
    open(false);
    EXPECT_TRUE(controller->showOptionKeyInfo());
    auto first = view->noticeOk;
    EXPECT_TRUE(controller->showOptionKeyInfo());
    view->noticeOk(false);
    EXPECT_EQ(stored("option_key_info_show_again_key"), "0");
    first(true);
    EXPECT_EQ(stored("option_key_info_show_again_key"), "0");
}

// MARK: - The inactivity warning

TEST_F(SessionNoticesTest, TheWarningCountsDownInItsTextAndOkOrCancelAnswersIt) {
    open(false);
    controller->sessionData()->updateInactivity([](viewer::InactivitySettings& settings) {
        settings.sessionInactivityTimeout = 3600;
        settings.sessionInactivityAutoPauseTimeout = 3;
    });
    controller->ShowSessionInactivityWarning();
    ASSERT_EQ(view->count("inactivity:"), 1u);
    EXPECT_EQ(view->calls.back(), "inactivity:session_inactivity_warning|ok|cancel");
    const auto warning = controller->sessionInactivityViewController();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->NoActivityTime(), 3600);
    EXPECT_EQ(warning->CountDown(), 3);
    clock->advance(1s);
    main->drain();
    EXPECT_EQ(view->count("inactivityText:"), 1u);
    EXPECT_EQ(warning->CountDown(), 2);

    // Cancel keeps the session: the window goes, the countdown stops.
    view->inactivityCancel();
    EXPECT_EQ(view->calls.back(), "inactivityDismiss");
    clock->advance(10s);
    main->drain();
    EXPECT_EQ(view->count("inactivityText:"), 1u);

    // A new warning replaces it; its OK ends at once.
    controller->ShowSessionInactivityWarning();
    EXPECT_NE(controller->sessionInactivityViewController(), warning);
    view->inactivityOk();
    EXPECT_FALSE(controller->sessionInactivityViewController()->countdownRunning());
}

}  // namespace
