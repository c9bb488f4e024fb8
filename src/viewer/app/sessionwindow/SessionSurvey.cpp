/*
 * Decides what the end of a session does about the survey. planFor turns the back end's survey
 * record, plus whether a survey window is already open, into a Plan. It checks the address first,
 * then the mandatory branch with its clamped window sides, then the trimmed question. isSubmission
 * reads each page the survey window loads.
 */
#include "viewer/app/sessionwindow/SessionSurvey.h"

#include <algorithm>
#include <cmath>

#include "noxautils/strings/Util.h"

namespace viewer {

namespace {

bool isSurveyBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string surveyTrimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isSurveyBlank(text[first])) ++first;
    while (last > first && isSurveyBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

double windowSide(double side) {
    // A NaN or infinite side falls to the smallest side, because std::clamp would pass NaN
    // straight through; finite sides clamp, so 5000 becomes 4096 and 20 becomes 100.
    if (!std::isfinite(side)) return SessionSurvey::kMinWindowSide;
    return std::clamp(side, SessionSurvey::kMinWindowSide, SessionSurvey::kMaxWindowSide);
}

}  // namespace

SessionSurvey::Plan SessionSurvey::planFor(const std::optional<SessionSurveyData>& survey, bool windowOpen) {
    Plan plan;
    const std::string url = survey ? survey->sessionSurveyURL.value_or("") : std::string();
    if (!survey || !survey->showSessionSurvey || !noxa::Util::URL_is_valid(url)) {
        plan.step = windowOpen ? Step::LeaveToWindow : Step::End;
        return plan;
    }
    plan.url = url;
    if (survey->sessionSurveyMandatory) {
        // A mandatory survey with no customer address returns with the step still End, though url
        // is already set.
        if (survey->mandatoryCustomerSurveyURL.value_or("").empty()) return plan;
        plan.step = Step::OpenWindow;
        plan.width = windowSide(survey->sessionSurveyPopupWidth);
        plan.height = windowSide(survey->sessionSurveyPopupHeight);
        return plan;
    }
    const std::string question = surveyTrimmed(survey->sessionSurveyQuestion.value_or(""));
    // A question that trims to kNoQuestion also leaves the step at End; an all-blank question
    // trims to empty and still reaches Ask, as the default question.
    if (question == kNoQuestion) return plan;
    plan.step = Step::Ask;
    plan.question = question;
    return plan;
}

bool SessionSurvey::isSubmission(const std::string& url) { return url.find("submit") != std::string::npos; }

}  // namespace viewer
