/*
 * Brings a connection whose login succeeded into session state and records its start-up as session
 * events. `run` holds the host only for its own length, sets up the keep-alive and the events
 * dispatcher, and saves the credentials for a later login. It then computes the net connection
 * time before calling `SendConnectionEventsInfo`, which adjusts the session record's timings and
 * reports them together with that time. `applicationTitle` and `versionText` are pure helpers
 * whose strings go into the same events.
 */
#include "viewer/app/hub/SessionStartup.h"

#include <array>
#include <chrono>

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "noxautils/network/NoxaNetworkUtils.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"
#include "viewer/connection/KeepAliveThread.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/feature/SessionEventCodes.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// The launch flavour that leaves the session events unsent.
constexpr int64_t kEndUserFlavour = 2;

platform::WallTime startupNow() { return platform::Clock::shared()->wallNow(); }

// Each event is dropped when there is no sink, so callers pass a possibly null dispatcher
// unchecked; the events that are sent carry the current wall time.
void addEvent(SessionEventSink* events, uint32_t event, const std::string& text, int64_t value) {
    if (events) events->addEvent(event, text, value, 0.0, startupNow());
}

}  // namespace

SessionStartup::SessionStartup(std::weak_ptr<Host> host, std::shared_ptr<ServerSessionData> session,
                               Settings settings)
    : host_(std::move(host)), session_(std::move(session)), settings_(std::move(settings)) {}

void SessionStartup::run(const std::shared_ptr<VuConnection>& connection, LoginResult result) {
    // Held for the whole run so the host cannot vanish between steps; a host that is already gone
    // leaves the connection untouched.
    const auto hostHeld = host_.lock();
    if (!hostHeld) return;
    Host& host = *hostHeld;
    // Set first, so the reason stored from here on is a lost connection.
    host.setDisconnectReason({ConnectionEndedDef::kConnectionLost, false, false});
    // The lambda holds the host weakly, so the queued text neither keeps the host alive nor
    // reaches it after it is gone.
    platform::MainQueue::shared().async([weak = host_] {
        if (const auto target = weak.lock()) target->HandleLoadingTextChange("login_ok");
    });
    host.setConnectedBefore(true);
    connection->setConnectionState(VuConnection::kSessionState);

    // Attached to the connection before it is started with the launch flavour and this same
    // connection.
    const auto keepAlive = KeepAliveThread::create();
    connection->setKeepAlive(keepAlive);
    keepAlive->StartKeepAlive(settings_.launchFlavour, connection);
    host.ClearConnectionRTTValues();

    // A dispatcher the connection already carries is reused as it is; only a new one is created,
    // attached and started, and a new one stays unstarted under the end-user flavour. The events
    // below go to whichever dispatcher results, or nowhere if the host returned none.
    auto events = connection->sessionEvents();
    if (!events) {
        const auto launched = session_->launch();
        events = host.makeSessionEventsDispatcher(launched->Username.value_or(""), session_->RequestID().value_or(""),
                                                   launched->LoginKey.value_or(""));
        connection->setSessionEventsDispatcher(events);
        log::info("SessionStartup::run - Initalized Session Event Recorder...");
        if (events && settings_.launchFlavour != kEndUserFlavour) events->start();
    }
    host.HandleConnectionEstablished();

    // Kept for a reconnection's login; a login without a master password
    // replaces the saved account with the one it used, or with none.
    if (result.masterPass) {
        host.SaveMasterPasswd(std::move(result.masterPass));
    } else {
        host.SaveRemoteCredentials(std::move(result.user), std::move(result.pass));
    }
    addEvent(events.get(), SessionEventCodes::SESSION_START, "", 0);

    // The net time is the time since the lookup started, minus the prompt and minus any
    // non-negligible wait for the remote user. For example, with 8000 ms elapsed, a 1500 ms prompt
    // and an 800 ms wait, the wait counts as 0 and the net time is 6500 ms; with a 2500 ms wait it
    // is 4000 ms. A negative result is replaced by 3000 ms.
    const int64_t elapsed = platform::millisecondsSince(host.ConnectionStartTime(), startupNow());
    if (result.waitingforuserTime <= kNegligibleWaitMs) result.waitingforuserTime = 0;
    int64_t netTime = elapsed - result.promptTime - result.waitingforuserTime;
    if (netTime < 0) netTime = kFallbackConnectionTimeMs;
    connectionTime_ = int32_t(netTime);
    session_->connectionTime = netTime;
    log::info("SessionStartup::run - Connecting Time: {} and PromptTime:{}", connectionTime_, result.promptTime);
    // Called after the net time is stored, because its connection-kind event carries
    // `connectionTime_`. Because the wait was zeroed above, the ready time is reduced only by
    // waits over 999 ms.
    SendConnectionEventsInfo(events.get(), *connection, result);

    const auto agent = session_->agent();
    addEvent(events.get(), SessionEventCodes::SESSION_VERSIONS,
             versionText(settings_.viewerVersion, agent->sessionType, agent->ServerVersion.value_or("")), 0);
    addEvent(events.get(), SessionEventCodes::VIEWER_TITLE,
             applicationTitle(settings_.launchFlavour, settings_.viewerVersion), 0);
    // Only a monitors description with content is reported.
    const std::string monitors = host.GetLocalMonitorsInfoXML();
    if (noxa::hasContent(monitors)) addEvent(events.get(), SessionEventCodes::LOCAL_MONITORS, monitors, 0);

    const bool blockable = session_->permissions().DisableClientPermissions;
    // Tells the agent in a hidden chat message whether the session permissions let the user block
    // features; a failed send is only logged, and start-up goes on.
    if (!connection->SendChatMessage(kChatHiddenMessage,
                                     fmt::format("<ALLOW_USER_TO_BLOCK_FEATURES>{}</ALLOW_USER_TO_BLOCK_FEATURES>",
                                                 blockable ? "true" : "false"),
                                     "")) {
        log::error("SessionStartup::run - Failed to send the feature-blocking permission");
    }
    host.AddSessionToActiveSessions();
    // Skipped when the settings carry no audio callback.
    if (settings_.restartRemoteAudio) settings_.restartRemoteAudio(connection);
    host.enableTcpTunel(connection);
    connection->setWaitingForUserInteration(false);
}

void SessionStartup::SendConnectionEventsInfo(SessionEventSink* events, VuConnection& connection,
                                              const LoginResult& result) {
    const int32_t promptTime = result.promptTime;
    const int32_t waitingTime = result.waitingforuserTime;
    // The login's stage times lose the time spent waiting for a person.
    session_->updateTimings([promptTime, waitingTime](SessionTimings& timings) {
        if (promptTime > 0) timings.sessionStartTime -= promptTime;
        if (waitingTime > 0) timings.clientReadyTime -= waitingTime;
    });
    const auto timings = session_->timings();
    const SessionTimings& s = *timings;
    // The TCP and agent connection times are reported only when the connection does not run peer
    // to peer.
    const bool throughGateway = !connection.isPeer2Peer();
    const struct {
        uint32_t event;
        int64_t value;
        bool reported;
    } rows[] = {
        {SessionEventCodes::QUERY_TIME, s.queryTime, true},
        {SessionEventCodes::TCP_CONNECTION_TIME, s.tcpConnectionTime, throughGateway},
        {SessionEventCodes::AGENT_CONNECTION_TIME, s.connectionToAgentTime, throughGateway},
        {SessionEventCodes::SERVER_LOOKUP_TIME, s.ServerByIdWebQueryTime, true},
        {SessionEventCodes::HELLO_TIME, s.helloTime, true},
        {SessionEventCodes::STAGE1_TIME, s.stage1Time, true},
        {SessionEventCodes::STAGE2_TIME, s.stage2Time, true},
        {SessionEventCodes::SESSION_START_TIME, s.sessionStartTime, true},
        {SessionEventCodes::PROMPT_TIME, promptTime, true},
        {SessionEventCodes::USER_ACCEPT_TIME, waitingTime, true},
        {SessionEventCodes::CLIENT_READY_TIME, s.clientReadyTime, true},
    };
    for (const auto& row : rows) {
        if (row.reported) addEvent(events, row.event, "", row.value);
    }
    // Reported only when the connection has current data; it is labelled by whether that data is a
    // direct peer and carries the net connection time as its value.
    if (const auto candidate = connection.GetCurrentConnectionData()) {
        const char* path =
            candidate->connectionType == RemoteConnectionData::kDirectPeer ? "P2P TCP" : "GW TCP <-> TCP";
        addEvent(events, SessionEventCodes::CONNECTION_KIND,
                 fmt::format("{} | {}", path, noxa::NoxaNetworkUtils::cipherString(int(result.sessionCipher))),
                 connectionTime_);
    }
    constexpr std::string_view kPrefix = "SessionStartup::SendConnectionEventsInfo - ";
    log::info("{}QueryTime - {} ms", kPrefix, s.queryTime);
    log::info("{}TCP Connection Time - {} ms", kPrefix, s.tcpConnectionTime);
    log::info("{}WebQueryTime - {} ms", kPrefix, s.ServerByIdWebQueryTime);
    log::info("{}AgentTime - {} ms", kPrefix, s.connectionToAgentTime);
    log::info("{}Hello - {} ms", kPrefix, s.helloTime);
    log::info("{}Stage1 - {} ms", kPrefix, s.stage1Time);
    log::info("{}Stage2 - {} ms", kPrefix, s.stage2Time);
    log::info("{}SessionStart - {} ms", kPrefix, s.sessionStartTime);
    log::info("{}WaitingForUser - {} ms", kPrefix, waitingTime);
    log::info("{}ClientReady - {} ms", kPrefix, s.clientReadyTime);
    log::info("{}TotalConnectionTime - {} ms", kPrefix, connectionTime_);
}

// Flavours 0, 3 and 6 share one title, 5 and 7 each have their own, and any other value gets the
// default.
std::string SessionStartup::applicationTitle(int64_t launchFlavour, const std::string& version) {
    switch (launchFlavour) {
    case 0:
    case 3:
    case 6:
        return "farlink-viewer Mac for Hubfold - v." + version;
    case 5:
        return "farlink-viewer - v." + version;
    case 7:
        return "Jessa Wexo Viewer - v." + version;
    default:
        return "farlink-viewer Mac - v." + version;
    }
}

std::string SessionStartup::versionText(const std::string& viewerVersion, int64_t remotePlatform,
                                        const std::string& agentVersion) {
    // Indexed by the agent's session type. For example, viewer "1.2", type 1 and agent "3.4" give
    // "VIEWER MAC v.1.2 | AGENT_MAC v. 3.4"; a type outside 0 to 2 leaves the name empty, as in
    // "AGENT_ v. 3.4".
    static constexpr std::array<const char*, 3> kSystemNames{"WIN", "MAC", "LINUX"};
    const char* system = remotePlatform >= 0 && remotePlatform < int64_t(kSystemNames.size())
                             ? kSystemNames[size_t(remotePlatform)]
                             : "";
    return fmt::format("VIEWER MAC v.{} | AGENT_{} v. {}", viewerVersion, system, agentVersion);
}

}  // namespace viewer
