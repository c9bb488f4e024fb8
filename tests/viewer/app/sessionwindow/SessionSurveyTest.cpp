// The survey at the end of a session: what the back end's survey settings
// lead to, and the session window carrying it out before the process ends.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "viewer/app/RecordingView.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/app/sessionwindow/SessionSurvey.h"
#include "viewer/app/sessionwindow/ViewerController.h"

namespace {

using namespace std::chrono_literals;
using viewer::SessionSurvey;
using viewer::SessionSurveyData;
using Step = SessionSurvey::Step;

// Builds survey data that is switched on, with a web survey address and the given question; the
// cases below change one field of it at a time.
SessionSurveyData offered(const std::optional<std::string>& question) {
    SessionSurveyData survey;
    survey.showSessionSurvey = true;
    survey.sessionSurveyURL = "https://survey.example.net/s?id=1";
    survey.sessionSurveyQuestion = question;
    return survey;
}

// Starts from an offered survey without a question, marks it mandatory with the given mandatory
// address, and sets the 640 by 480 size that the window checks expect.
SessionSurveyData mandatory(const std::optional<std::string>& mandatoryURL) {
    SessionSurveyData survey = offered(std::nullopt);
    survey.sessionSurveyMandatory = true;
    survey.mandatoryCustomerSurveyURL = mandatoryURL;
    survey.sessionSurveyPopupWidth = 640;
    survey.sessionSurveyPopupHeight = 480;
    return survey;
}

// Each row gives planFor the optional survey data and whether a survey window is already open,
// then checks the chosen step and the question text. The no-question marker is matched after
// trimming blanks and only in lower case, so "__NONE__" is asked as an ordinary question. An empty
// or missing question still leads to Ask with an empty text, and a mandatory survey whose
// mandatory address is empty ends instead of opening the window.
TEST(SessionSurveyPlan, TheSettingsLeadToEndingAskingOrTheWindow) {
    struct Case {
        const char* name;
        std::optional<SessionSurveyData> survey;
        bool windowOpen;
        Step step;
        std::string question;
    };
    // Each variant differs from a valid offer in a single field, so the End in its row comes from
    // that field alone.
    SessionSurveyData hidden = offered("Q?");
    hidden.showSessionSurvey = false;
    SessionSurveyData noURL = offered("Q?");
    noURL.sessionSurveyURL.reset();
    SessionSurveyData script = offered("Q?");
    script.sessionSurveyURL = "javascript:alert(1)";
    // Built from a mandatory survey so that the address check is shown to win over the mandatory
    // window.
    SessionSurveyData file = mandatory("https://m.example.net");
    file.sessionSurveyURL = "file:///etc/passwd";
    const Case cases[] = {
        {"no survey", std::nullopt, false, Step::End, ""},
        {"no survey, window open", std::nullopt, true, Step::LeaveToWindow, ""},
        {"flag off", hidden, false, Step::End, ""},
        {"no address", noURL, false, Step::End, ""},
        {"not a web address", script, false, Step::End, ""},
        {"mandatory, not a web address", file, false, Step::End, ""},
        {"none", offered("__none__"), false, Step::End, ""},
        {"none among blanks", offered(" \n\t__none__ \r\n"), false, Step::End, ""},
        {"none is exact", offered("__NONE__"), false, Step::Ask, "__NONE__"},
        {"empty question", offered(""), false, Step::Ask, ""},
        {"no question", offered(std::nullopt), false, Step::Ask, ""},
        {"question trimmed", offered("  How did we do?\n"), false, Step::Ask, "How did we do?"},
        {"mandatory without its address", mandatory(""), false, Step::End, ""},
        {"mandatory", mandatory("https://m.example.net"), false, Step::OpenWindow, ""},
    };
    // The case name is streamed into each expectation so a failure names its row.
    for (const auto& c : cases) {
        const auto plan = SessionSurvey::planFor(c.survey, c.windowOpen);
        EXPECT_EQ(plan.step, c.step) << c.name;
        EXPECT_EQ(plan.question, c.question) << c.name;
    }
    // The window loads the survey page, not the mandatory address, at the
    // back end's size kept within bounds.
    const auto window = SessionSurvey::planFor(mandatory("https://m.example.net"), false);
    EXPECT_EQ(window.url, "https://survey.example.net/s?id=1");
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);
    // A width of 1e9 is clamped to kMaxWindowSide and a NaN height becomes kMinWindowSide, so
    // neither value reaches the view unchanged.
    SessionSurveyData odd = mandatory("https://m.example.net");
    odd.sessionSurveyPopupWidth = 1e9;
    odd.sessionSurveyPopupHeight = std::numeric_limits<double>::quiet_NaN();
    const auto bounded = SessionSurvey::planFor(odd, false);
    EXPECT_EQ(bounded.width, SessionSurvey::kMaxWindowSide);
    EXPECT_EQ(bounded.height, SessionSurvey::kMinWindowSide);

    // A survey page under /submit counts as a submission and /page2 does not; the mandatory-window
    // test below relies on this split.
    EXPECT_TRUE(SessionSurvey::isSubmission("https://survey.example.net/submit?ok=1"));
    EXPECT_FALSE(SessionSurvey::isSubmission("https://survey.example.net/page2"));
}

// The view with a survey window that can be made, or not.
class SurveyView : public test::app::RecordingView {
public:
    // Records the address and the size as whole numbers, for example "survey:...|640x480". It
    // keeps the window events so tests can fire navigation and close by hand, and returns canOpen
    // to stand for whether a window could be made.
    bool openSurveyWindow(const std::string& url, double width, double height, SurveyWindowEvents given) override {
        calls.push_back("survey:" + url + "|" + std::to_string(int(width)) + "x" + std::to_string(int(height)));
        events = std::move(given);
        return canOpen;
    }
    bool canOpen = true;
    SurveyWindowEvents events;
};

// SetUp builds a controller whose terminateApplication only counts into terminated. It installs a
// SurveyView and starts a direct session, so each test begins with a live session and an empty
// call list.
class SessionSurveyWindowTest : public viewertest::ViewerTestBase {
protected:
    void SetUp() override {
        ViewerTestBase::SetUp();
        controller = viewer::ViewerController::initWithCommunicationManager(
            manager, viewer::ViewerController::Services{.network = *network,
                                                        .terminateApplication = [this] { ++terminated; },
                                                        .viewerSettings = settings});
        auto owned = std::make_unique<SurveyView>();
        // The raw pointer is taken before ownership moves to the controller, and it stays valid
        // while the controller holds the view.
        view = owned.get();
        controller->setView(std::move(owned));
        controller->Start(viewer::Viewer::DirectSessionParameters{
            .userName = "tech", .loginKey = "k", .requestKey = "r", .requestID = "77", .serverID = "SRV-1"});
        // Draining first lets the start-up calls run, so clearing the list afterwards leaves only
        // the survey's own calls for the checks.
        main->drain();
        view->calls.clear();
    }
    void TearDown() override {
        // The viewer is disconnected before the controller is released.
        if (const auto hub = controller->viewer()) hub->Disconnect();
        controller.reset();
        ViewerTestBase::TearDown();
    }
    // Stores the data in the session's lookup values and then asks for the survey. The queue is
    // drained so that the alert or window is already shown when the test looks.
    void survey(const SessionSurveyData& data) {
        controller->sessionData()->updateLookup([&](viewer::LookupValues& lookup) { lookup.sessionSurveyData = data; });
        controller->showSessionSurveyAndExit();
        main->drain();
    }
    // Runs the main queue for `time` of the fake clock.
    void wait(platform::Duration time) {
        // Advancing the fake clock before draining lets every timer due by then run.
        clock->advance(time);
        main->drain();
    }

    std::shared_ptr<viewer::ViewerController> controller;
    SurveyView* view = nullptr;
    // Tests compare exact counts, so each end path must ask for termination just once.
    int terminated = 0;
};

// With an empty question the alert uses the default question key. After Yes, termination is due
// one second later: 999 ms leaves it pending, and 1 ms more ends it.
TEST_F(SessionSurveyWindowTest, TheQuestionOpensTheSurveyOnYesAndTheProcessEndsASecondLater) {
    survey(offered(""));
    ASSERT_EQ(view->count("alert:"), 1u);
    EXPECT_EQ(view->calls.back(),
              "alert:Rask_TEXT_VIEWER_ANSWER_SESSION_SURVEY_DEFAULT_QUESTION|Rask_TEXT_VIEWER_QUESTION|[yes][no]");
    view->press(viewer::ViewerController::kFirstButton);
    EXPECT_EQ(view->count("open:https://survey.example.net/s?id=1"), 1u);
    wait(999ms);
    EXPECT_EQ(terminated, 0);
    wait(1ms);
    EXPECT_EQ(terminated, 1);
}

// The alert count stays at 1 from the first survey, which shows that "__none__" raised no alert;
// the process still ends a second later.
TEST_F(SessionSurveyWindowTest, NoOpensNothingAndAnUnofferedSurveyEndsWithoutAQuestion) {
    survey(offered("How did we do?"));
    view->press(viewer::ViewerController::kSecondButton);
    EXPECT_EQ(view->count("open:"), 0u);
    wait(1s);
    EXPECT_EQ(terminated, 1);

    survey(offered("__none__"));
    EXPECT_EQ(view->count("alert:"), 1u);
    wait(1s);
    EXPECT_EQ(terminated, 2);
}

// The view is asked for the survey address, not the mandatory one, at 640x480. Navigating to a
// non-submission page keeps the window open. A submission ends the process after a second, and a
// failed navigation and a close each add one end, which gives 3.
TEST_F(SessionSurveyWindowTest, TheMandatoryWindowEndsTheProcessOnSubmissionFailureOrClose) {
    survey(mandatory("https://m.example.net"));
    EXPECT_EQ(view->count("survey:https://survey.example.net/s?id=1|640x480"), 1u);
    // A second call finds no survey and leaves the window in charge.
    controller->showSessionSurveyAndExit();
    main->drain();
    wait(5s);
    EXPECT_EQ(terminated, 0);
    view->events.didNavigate("https://survey.example.net/page2");
    wait(5s);
    EXPECT_EQ(terminated, 0);
    view->events.didNavigate("https://survey.example.net/submit");
    wait(1s);
    EXPECT_EQ(terminated, 1);
    view->events.didFailToNavigate();
    view->events.willClose();
    wait(1s);
    EXPECT_EQ(terminated, 3);
}

// When the view cannot make the window, termination follows a second later all the same.
TEST_F(SessionSurveyWindowTest, WithoutASurveyWindowTheProcessEndsAllTheSame) {
    view->canOpen = false;
    survey(mandatory("https://m.example.net"));
    wait(1s);
    EXPECT_EQ(terminated, 1);
}

// After endSessionWithoutAsking, neither an offered nor a mandatory survey raises an alert or a
// window, and each still leads to termination.
TEST_F(SessionSurveyWindowTest, AnEndWithoutQuestionsOffersNoSurvey) {
    controller->endSessionWithoutAsking();
    main->drain();
    for (const auto& due : {offered(""), mandatory("https://m.example.net")}) {
        const int before = terminated;
        survey(due);
        EXPECT_EQ(view->count("alert:"), 0u);
        EXPECT_EQ(view->count("survey:"), 0u);
        wait(1s);
        EXPECT_GT(terminated, before);
    }
}

// Termination is counted at once, with no drain or wait, even though the mandatory window is open.
TEST_F(SessionSurveyWindowTest, AnEndWithoutQuestionsDoesNotWaitForAnOpenSurveyWindow) {
    survey(mandatory("https://m.example.net"));
    ASSERT_EQ(view->count("survey:"), 1u);
    controller->endSessionWithoutAsking();
    EXPECT_EQ(terminated, 1);
}

}  // namespace
