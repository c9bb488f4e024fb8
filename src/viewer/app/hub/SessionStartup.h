#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "viewer/login/LoginResult.h"
#include "viewer/session/ConnectionEndedDef.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/session/SessionEventSink.h"

namespace viewer {

class VuConnection;

// Turns a connection whose login the agent accepted into a running
// session, in a fixed order: the session state, the keep-alive, the
// session events dispatcher, the session user interface, the credentials
// kept for a reconnection, the connection's timings and descriptive events,
// the feature-blocking permission for the agent, remote audio and the
// tunnels.
//
// Threads: runs on the receiving thread, before the connection routes its
// next frame; the loading text goes to the main queue. It takes the time
// spent waiting for a person out of the session record's login timings.
class SessionStartup {
public:
    // What the start-up asks of the session's coordinator (`Viewer`).
    class Host {
    public:
        virtual ~Host() = default;
        // A loading text for the window, by its language key; on the main
        // queue.
        virtual void HandleLoadingTextChange(const std::string& key) = 0;
        virtual void setDisconnectReason(ConnectionEndedDef reason) = 0;
        virtual void setConnectedBefore(bool connected) = 0;
        virtual void ClearConnectionRTTValues() = 0;
        // A new session events dispatcher, not started yet.
        virtual std::shared_ptr<SessionEventSink> makeSessionEventsDispatcher(const std::string& userName,
                                                                              const std::string& requestID,
                                                                              const std::string& loginKey) = 0;
        // Builds the session user interface and starts the inactivity check.
        virtual void HandleConnectionEstablished() = 0;
        // The prompt answers kept for a reconnection's login.
        virtual void SaveMasterPasswd(std::optional<std::string> password) = 0;
        virtual void SaveRemoteCredentials(std::optional<std::string> user, std::optional<std::string> password) = 0;
        virtual void AddSessionToActiveSessions() = 0;
        // When the latest back-end lookup started.
        virtual platform::WallTime ConnectionStartTime() = 0;
        // Connects the session's port-forwarding rules to `connection`.
        virtual void enableTcpTunel(const std::shared_ptr<VuConnection>& connection) = 0;
        // The technician's monitors as XML; "" when unknown.
        virtual std::string GetLocalMonitorsInfoXML() { return {}; }
    };

    // Plain settings of the viewer process.
    struct Settings {
        // The launch flavour (`CommunicationManager::SessionType`).
        int64_t launchFlavour = 0;
        // The application's version.
        std::string viewerVersion;
        // Restarts remote audio on the new connection when it was active
        // before; empty while the viewer has no remote audio.
        std::function<void(const std::shared_ptr<VuConnection>&)> restartRemoteAudio;
    };

    // A wait for the remote user this short counts as none.
    static constexpr int32_t kNegligibleWaitMs = 999;
    // The net connection time reported when the measurement comes out
    // negative.
    static constexpr int32_t kFallbackConnectionTimeMs = 3000;
    // The chat kind of hidden control messages.
    static constexpr int32_t kChatHiddenMessage = 102;

    SessionStartup(std::weak_ptr<Host> host, std::shared_ptr<ServerSessionData> session, Settings settings);

    // Starts the session on `connection` from its login's result; nothing
    // once the host is gone.
    void run(const std::shared_ptr<VuConnection>& connection, LoginResult result);

    // The net connection time of the last run, in milliseconds.
    int32_t connectionTime() const { return connectionTime_; }

    // The title of the application for a launch flavour, and the version
    // text the back end knows the viewer by.
    static std::string applicationTitle(int64_t launchFlavour, const std::string& version);
    static std::string versionText(const std::string& viewerVersion, int64_t remotePlatform,
                                   const std::string& agentVersion);

private:
    // Reports the durations of the connection and login steps.
    void SendConnectionEventsInfo(SessionEventSink* events, VuConnection& connection, const LoginResult& result);

    const std::weak_ptr<Host> host_;
    const std::shared_ptr<ServerSessionData> session_;
    const Settings settings_;
    int32_t connectionTime_ = 0;
};

}  // namespace viewer
