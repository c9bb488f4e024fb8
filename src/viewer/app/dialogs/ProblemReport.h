#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/feature/SystemCommandRecord.h"
#include "viewer/session/SessionRecords.h"

namespace viewer {

// The technician's problem report: a description sent with the viewer's
// logs to the crash-report service and, once uploaded, to the agent as
// system command 22 with the service's report id.
struct ProblemReport {
    // The system command that hands the report to the agent.
    static constexpr uint32_t kReportCommand = SystemCommandRecord::kProblemReport;
    // A description shorter than this many characters cannot be sent.
    static constexpr size_t kMinDescriptionLength = 4;

    // The text uploaded as the report's description: the request ID, the
    // session's unique ID, the local time ("yyyyMMddHHmmss") and the
    // technician's description, on lines ending in CR LF.
    static std::string reportText(const OptionalText& requestID, const OptionalText& sessionUniqueIdentifier,
                                  const std::string& localTime, const std::string& description);
    // The agent's message: "<description>…</description><reportid>…</reportid>",
    // both values XML-escaped, so that a description holding markup stays
    // text when the agent reads it.
    static std::string agentMessage(const std::string& description, const std::string& reportId);

    // What the report window enables: the description while no submission
    // runs; OK while none runs and the description has enough characters.
    struct Controls {
        bool descriptionEnabled = true;
        bool okEnabled = false;
    };
    static Controls refreshControls(bool inProgress, const std::string& description);
};

// What the session window asks of one open report window. It may close at
// any time; holders keep it weakly.
class SubmitFeedbackWindow {
public:
    virtual ~SubmitFeedbackWindow() = default;
    virtual void setIsInProgress(bool inProgress) = 0;
    // A warning sheet on the report window; `onEnd` gets 1000 for the first
    // button and 1001 for the second.
    virtual void showAlert(const std::string& message, const std::string& informativeText,
                           const std::vector<std::string>& buttons, std::function<void(int64_t)> onEnd) = 0;
    // Makes the window the active one again.
    virtual void makeKey() = 0;
    virtual void close() = 0;
};

// The report window's OK: the window and its description.
using SubmitFeedbackHandler =
    std::function<void(std::weak_ptr<SubmitFeedbackWindow> window, const std::string& description)>;

}  // namespace viewer
