// The mandatory survey at the end of a session: the session window opens
// the survey page of the back end's lookup answer in a fixed window
// without a close button, and the viewer ends 1 s after the page reports
// a submission.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWebEngineView>
#include <QWidget>

#include <chrono>
#include <string>

#include "../appui/SessionWindowFixture.h"
#include "viewer/webui/NoxaWebWindowLegacy.h"
#include "viewer/webui/SurveyWebWindow.h"

namespace {

using namespace std::chrono_literals;

class SurveyWindowTest : public viewertest::SessionWindowFixture {
protected:
    void SetUp() override { viewer::installSurveyWebWindow(); }
    void TearDown() override {
        SessionWindowFixture::TearDown();
        viewer::ViewerWindow::setSurveyWindowMaker({});
    }
    QWebEngineView* surveyView() const {
        return window->surveyWindow()->window()->findChild<QWebEngineView*>();
    }
    // The survey page is the test server's own, reached by its address.
    std::string surveyPage() const { return "https://127.0.0.1:" + std::to_string(server.port()) + "/survey/submit"; }
    bool runningWithPages(const std::function<bool()>& done) {
        return running([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return done();
        });
    }
};

TEST_F(SurveyWindowTest, AClosedSessionOpensTheMandatorySurveyAndEndsOnItsSubmission) {
    Session session;
    session.lookupExtra = "<session_survey_show>1</session_survey_show>"
                          "<session_survey_mandatory>1</session_survey_mandatory>"
                          "<session_survey_popup_width>520</session_survey_popup_width>"
                          "<session_survey_popup_height>360</session_survey_popup_height>"
                          "<session_survey_url>" +
                          surveyPage() +
                          "</session_survey_url>"
                          "<mandatory_customer_survey_url>https://m.example.net/</mandatory_customer_survey_url>";
    startSession(session);
    ASSERT_TRUE(showing(window->sessionPage()));

    controller->showSessionSurveyAndExit();
    ASSERT_TRUE(runningWithPages([&] { return window->surveyWindow() != nullptr; }));
    QWidget* survey = window->surveyWindow()->window();
    EXPECT_TRUE(survey->isVisible());
    EXPECT_EQ(survey->size(), QSize(520, 360));
    EXPECT_EQ(survey->minimumSize(), survey->maximumSize());
    EXPECT_FALSE(survey->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(survey->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(terminated, 0);

    // The page's address holds "submit": the viewer ends 1 s later.
    ASSERT_TRUE(runningWithPages([&] { return terminated == 1; }));
    EXPECT_EQ(surveyView()->url().toString().toStdString(), surveyPage());
    EXPECT_TRUE(server.waitForRequests(1));
    bool asked = false;
    for (const auto& request : server.requests()) asked = asked || request.target == "/survey/submit";
    EXPECT_TRUE(asked);
}

}  // namespace
