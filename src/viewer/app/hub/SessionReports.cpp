/*
 * Sends the session's closing and monitoring reports and handles their answers. `CallCloseViewer`
 * reads the quality indices, counts and total duration from the source and posts them to the close
 * page. The answer leads to the survey and exit, and a failure leads to a delayed termination.
 * `sendStartStopEvent` and `SendUserLoggedIn` report either through the hubfold heartbeat or to
 * the external box. Each request keeps its client in its own member, and the two callbacks tell
 * the clients apart by address. An answer from a client that has since been replaced matches no
 * member and is ignored.
 */
#include "viewer/app/hub/SessionReports.h"

#include <fmt/format.h>

#include "noxautils/hubfold/HubfoldMessages.h"
#include "noxautils/hubfold/NoxaHubfoldHeartBeat.h"
#include "noxautils/log/Log.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/app/config/CommunicationManager.h"
#include "viewer/backend/LookupAnswer.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

namespace log = noxa::log;

namespace {

constexpr const char* kCloseViewerPage = "viewer_closed.php";

// Absent or blank texts become an empty string, so the login key and user name parameters are
// added with an empty value rather than skipped.
std::string orEmpty(const OptionalText& text) { return isBlank(text) ? std::string() : *text; }

}  // namespace

SessionReports::SessionReports(std::shared_ptr<const ServerSessionData> session,
                               const CommunicationManager& communication, SessionReportsSource& source)
    : session_(std::move(session)), communication_(communication), source_(source) {}

void SessionReports::CallCloseViewer() {
    const double quality = source_.handleCalcSessionQualityIndex();
    const double weightedQuality = source_.handleCalcWeightedSessionQualityIndex();
    const int32_t connections = source_.NumberOfConnections();
    const int32_t drops = source_.NumberOfConnectionDrops();
    const uint64_t duration = session_->totalSessionDuration;
    const OptionalText requestID = session_->RequestID();
    const auto launched = session_->launch();
    log::info("Viewer::CallCloseViewer - RequestNumber - {}", requestID.value_or("(null)"));
    log::info("Viewer::CallCloseViewer - SessionQualityIndex - {:.2f} | WeightedSessionQualityIndex - {:.2f} | "
              "NumberOfDrops - {} | NumberOfConnections - {} | TotalSessionDuration - {} s",
              quality, weightedQuality, drops, connections, duration);

    // `weak_from_this` yields an empty weak pointer unless this object is owned by a `shared_ptr`.
    // Storing the client in `closeViewerHttpClient` lets the callbacks recognise its answer.
    closeViewerHttpClient = std::make_shared<VuComServerComm>(weak_from_this(), communication_.comserverURL(),
                                                              kCloseViewerPage, source_.PreferredComServerPort());
    auto& client = *closeViewerHttpClient;
    client.addParam("loginkey", orEmpty(launched->LoginKey));
    client.addParam("username", orEmpty(launched->Username));
    client.addParam("idrequest", requestID);
    client.addParam("number_of_conn", std::to_string(connections));
    client.addParam("number_of_drops", std::to_string(drops));
    client.addParam("total_duration", std::to_string(duration));
    client.addParam("session_quali", fmt::format("{:.2f}", quality));
    client.addParam("w_session_quali", fmt::format("{:.2f}", weightedQuality));
    // The event summary is added only when it is not blank. The if-initialiser keeps it scoped to
    // this check.
    if (const auto summary = source_.sessionEventSummary(); !isBlank(summary)) {
        client.addParam("event_stats", summary);
        log::info("Viewer::CallCloseViewer - SessionEventSummary - {}", *summary);
    }

    // All parameters are built first, but with a blank or zero request ID nothing is posted. The
    // survey and exit run at once, just as they would after an answer from the server.
    if (isBlank(requestID) || integerValue(requestID) == 0) {
        log::info("Viewer::CallCloseViewer - RequestID is empty or 0, closing");
        source_.showSessionSurveyAndExit();
        return;
    }
    client.postDataAsync();
}

void SessionReports::sendStartStopEvent(bool start) {
    const bool hubfold = communication_.isHubfold();
    // Only the hubfold flavour or a monitoring session reports start and stop. Any other session
    // returns here and sends nothing.
    if (!hubfold && communication_.SessionType() != CommunicationManager::kMonitoring) return;
    const char* const isStart = start ? "true" : "false";
    log::info("Viewer::sendStartStopEvent - Sending Start/Stop event: {}", isStart);
    const auto launched = session_->launch();
    const std::string message =
        noxa::startEndTimeMessage(launched->ExternalSessionID.value_or(""), launched->ExternalTaskID.value_or(""), start,
                                  platform::Clock::shared()->wallNow());

    // In hubfold the message goes over the heartbeat client and the external box is not contacted.
    // The answer callback only logs the outcome.
    if (hubfold) {
        // Without a heartbeat client the flavour has nowhere to report to.
        const auto heartBeat = source_.heartBeat();
        if (!heartBeat) return;
        heartBeat->doHeartBeatWithString(message, [](const auto& answer, const auto& error) {
            if (answer) {
                log::info("Viewer::sendStartStopEvent - Sending start/stop was success: {}", *answer);
            } else {
                log::error("Viewer::sendStartStopEvent - Can't send start/stop event: {}", error.value_or(""));
            }
        });
        return;
    }
    // Otherwise the heartbeat goes to the external box's IP; an absent IP is passed on as an empty
    // string.
    pingExternalBoxHttpClient = std::make_shared<VuComServerComm>(weak_from_this());
    pingExternalBoxHttpClient->setHeartBeatData(launched->ExternalBoxIP.value_or(""), message);
    pingExternalBoxHttpClient->SendHeartBeatAsync();
}

void SessionReports::SendUserLoggedIn(const std::string& name) {
    auto& main = platform::MainQueue::shared();
    // On the main queue the work runs at once. From any other thread it is posted, with `name`
    // copied, and skipped if this object is gone by the time it runs.
    if (main.isCurrent()) {
        sendUserLoggedInOnMain(name);
        return;
    }
    main.async([weak = weak_from_this(), name] {
        if (auto self = weak.lock()) self->sendUserLoggedInOnMain(name);
    });
}

void SessionReports::sendUserLoggedInOnMain(const std::string& name) {
    log::info("Viewer::SendUserLoggedIn - Called...");
    // The flag makes the report at most once per object; because it is read and set only on the
    // main thread, no two sends can race. A blank name returns before the flag is set, so a later
    // call with a real name can still send.
    if (communication_.SessionType() != CommunicationManager::kMonitoring || RemoteUserLoggedInSent) return;
    if (isBlank(name)) {
        log::warning("Viewer::SendUserLoggedIn - Failed, invalid name...");
        return;
    }
    log::info("Viewer::SendUserLoggedIn - User logged in - {}", name);
    const auto launched = session_->launch();
    const std::string sessionID = launched->ExternalSessionID.value_or("");
    userLoggedInHttpClient = std::make_shared<VuComServerComm>(weak_from_this());
    userLoggedInHttpClient->SendUserLoggedIn(launched->ExternalBoxIP.value_or(""),
                                             noxa::remoteUserNameMessage(sessionID, name));
    RemoteUserLoggedInSent = true;
    source_.addSessionEvent(kRemoteUserLoggedInEvent, name);
}

void SessionReports::terminateProcess() {
    // Termination waits `kTerminateDelay` on the main queue, and nothing happens if this object
    // was destroyed in the meantime.
    platform::MainQueue::shared().after(kTerminateDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->source_.terminateApplication();
    });
}

void SessionReports::VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                                     uint32_t /*preferredPort*/) {
    // For the close call, `result` defaults to false when the response lacks it. Either way the
    // survey and exit follow; the parsed value only changes the log line.
    if (&client == closeViewerHttpClient.get()) {
        bool result = false;
        noxa::VuSimpleXML::FindVariableBool(responseText, "result", result, false);
        log::info("Viewer::VuComServerCommResponseReceived - Viewer close call: {}", result ? "success" : "failed");
        source_.showSessionSurveyAndExit();
    } else if (&client == pingExternalBoxHttpClient.get()) {
        log::info("Viewer::VuComServerCommResponseReceived - Ping box successfully - {}", responseText);
    } else if (&client == userLoggedInHttpClient.get()) {
        log::info("Viewer::VuComServerCommResponseReceived - Received response for userloggedin: {}", responseText);
    }
}

void SessionReports::VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) {
    // A failed close call terminates after a delay instead of showing the survey. Failures of the
    // other two requests are only logged.
    if (&client == closeViewerHttpClient.get()) {
        log::error("Viewer::VuComServerCommRequestFailed - Error calling viewer close: {}", responseCode);
        terminateProcess();
    } else if (&client == pingExternalBoxHttpClient.get()) {
        log::error("Viewer::VuComServerCommRequestFailed - Failed to ping box: {}", responseCode);
    } else if (&client == userLoggedInHttpClient.get()) {
        log::error("Viewer::VuComServerCommRequestFailed - Failed to send userloggedin with ResponseCode: {}",
                   responseCode);
    }
}

}  // namespace viewer
