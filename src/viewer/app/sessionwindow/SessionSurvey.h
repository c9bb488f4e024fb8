#pragma once

#include <optional>
#include <string>

#include "viewer/session/SessionRecords.h"

namespace viewer {

// What the end of a session does about the survey the back end asked for:
// end the process, leave it to a survey window already open, open the
// mandatory survey in a window of its own, or ask whether to open the
// offered survey in the browser.
class SessionSurvey {
public:
    // The question that means "ask nothing".
    static constexpr const char* kNoQuestion = "__none__";
    // The survey window's sides are the back end's: kept within this many
    // points.
    static constexpr double kMaxWindowSide = 4096;
    static constexpr double kMinWindowSide = 100;

    enum class Step {
        End,
        LeaveToWindow,
        OpenWindow,
        Ask,
    };
    struct Plan {
        Step step = Step::End;
        // The survey page (`OpenWindow`, `Ask`).
        std::string url;
        double width = 0;
        double height = 0;
        // `Ask`: the question; empty for the default question.
        std::string question;
    };

    // `survey` is the lookup answer's survey, or none; `windowOpen` says a
    // survey window is already open. Only an http or https address counts
    // as a survey page.
    static Plan planFor(const std::optional<SessionSurveyData>& survey, bool windowOpen);
    // A page the survey window loaded: an address with "submit" in it
    // means the survey was sent.
    static bool isSubmission(const std::string& url);
};

}  // namespace viewer
