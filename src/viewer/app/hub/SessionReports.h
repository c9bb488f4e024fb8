#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "viewer/backend/VuComServerComm.h"
#include "viewer/feature/SessionEventCodes.h"

namespace noxa {
class NoxaHubfoldHeartBeat;
}

namespace viewer {

class CommunicationManager;
class ServerSessionData;

// What the session reports read of the session's coordinator (`Viewer`)
// and, through it, of the session window. Called on the main thread.
class SessionReportsSource {
public:
    virtual ~SessionReportsSource() = default;

    // The back-end port that answered last.
    virtual uint32_t PreferredComServerPort() = 0;
    virtual int32_t NumberOfConnections() = 0;
    virtual int32_t NumberOfConnectionDrops() = 0;
    // The device-management heartbeat client; none until the bootstrap
    // created it.
    virtual std::shared_ptr<noxa::NoxaHubfoldHeartBeat> heartBeat() = 0;

    // The connection-information model's session quality indices.
    virtual double handleCalcSessionQualityIndex() = 0;
    virtual double handleCalcWeightedSessionQualityIndex() = 0;
    // The events dispatcher's session-event summary; none while it has no
    // statistics.
    virtual std::optional<std::string> sessionEventSummary() = 0;

    // The end-of-session survey, after which the process ends.
    virtual void showSessionSurveyAndExit() = 0;
    virtual void addSessionEvent(uint32_t event, const std::string& textValue) = 0;
    // Ends the application now.
    virtual void terminateApplication() = 0;
};

// The reports a session sends to the back end and to the management
// products: the close report ("viewer_closed.php") with the session's
// figures, the start and stop reports of the device-management and
// monitoring flavours, and the monitoring flavour's report of the remote
// user's name. `Viewer` owns one and forwards its operations of the same
// names to it; create it with `std::make_shared`.
//
// Each kind of report keeps its latest back-end client; an answer is taken
// only from the current client of its kind. The close report always ends
// the process: through the survey after an answer or without a request
// ID, or by terminating after a failed post.
//
// Thread safety: owned by the main queue. `SendUserLoggedIn` may be called
// from any thread and moves there; the other operations are called on the
// main thread, where the back-end answers arrive too.
class SessionReports : public VuComServerCommDelegate, public std::enable_shared_from_this<SessionReports> {
public:
    // Added when the remote user's name is reported, with the name.
    static constexpr uint32_t kRemoteUserLoggedInEvent = SessionEventCodes::REMOTE_USER_LOGGED_IN;
    // How long the application lives on after asking it to terminate.
    static constexpr std::chrono::seconds kTerminateDelay{1};

    // `communication` and `source` outlive this object.
    SessionReports(std::shared_ptr<const ServerSessionData> session, const CommunicationManager& communication,
                   SessionReportsSource& source);

    // The close report, then the survey-and-exit step.
    void CallCloseViewer();
    // The start (true) or stop (false) report of the device-management and
    // monitoring flavours; nothing for the others.
    void sendStartStopEvent(bool start);
    // The monitoring flavour's report of the logged-in remote user, once
    // per session; a blank name is refused and leaves it unsent.
    void SendUserLoggedIn(const std::string& name);
    // Asks the application to terminate 1 second later, on the main queue.
    void terminateProcess();

    void VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                         uint32_t preferredPort) override;
    void VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) override;

private:
    void sendUserLoggedInOnMain(const std::string& name);

    const std::shared_ptr<const ServerSessionData> session_;
    const CommunicationManager& communication_;
    SessionReportsSource& source_;

    bool RemoteUserLoggedInSent = false;
    std::shared_ptr<VuComServerComm> closeViewerHttpClient;
    std::shared_ptr<VuComServerComm> pingExternalBoxHttpClient;
    std::shared_ptr<VuComServerComm> userLoggedInHttpClient;
};

}  // namespace viewer
