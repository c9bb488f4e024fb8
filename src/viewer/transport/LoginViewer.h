#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "viewer/session/ConnectionEndedDef.h"
#include "viewer/session/SessionEventSink.h"

namespace viewer {

// What the login handshake asks of the session's coordinator (`Viewer`):
// progress for the session window, the secondary-authentication prompts,
// the answers kept for a reconnection, and the steps of the session
// start-up. Calls come from the login's threads unless a member says
// otherwise.
class LoginViewer {
public:
    virtual ~LoginViewer() = default;

    // A loading text for the window, by its language key; on the main queue.
    virtual void HandleLoadingTextChange(const std::string& key) = 0;

    // The secondary-authentication prompts; on the main queue. Their answers
    // come back through the connection's confirm and cancel operations.
    virtual void handleMasterPasswordRequired() = 0;
    virtual void handleRemoteAccountAuthenticationRequired() = 0;
    virtual void handleTFACodeAuthenticationRequired() = 0;

    // The prompt answers of the last ready connection, reused by a
    // reconnection's login; nothing until saved.
    virtual std::optional<std::string> MasterPasswd() = 0;
    virtual std::optional<std::string> RemoteUser() = 0;
    virtual std::optional<std::string> RemotePassword() = 0;
    virtual void SaveMasterPasswd(std::optional<std::string> password) = 0;
    virtual void SaveRemoteCredentials(std::optional<std::string> user, std::optional<std::string> password) = 0;

    // The session's end reason, written whole.
    virtual void setDisconnectReason(ConnectionEndedDef reason) = 0;
    // The agent refused the session: too many sessions, too many retries or
    // a failed start.
    virtual void HandleTooManySessionsStatus() = 0;
    // The remote user declined the session, or could not be alerted.
    virtual void HandleSessionDeclinedByUser() = 0;
    virtual void HandleUnableToAlertUser() = 0;
    // The agent runs as an applet (true) or as a service.
    virtual void setAppletFlag(bool applet) = 0;

    // The session start-up, in the order the login calls them.
    virtual void setConnectedBefore(bool connected) = 0;
    virtual void ClearConnectionRTTValues() = 0;
    // A new session events dispatcher, not started yet.
    virtual std::shared_ptr<SessionEventSink> makeSessionEventsDispatcher(const std::string& userName,
                                                                          const std::string& requestID,
                                                                          const std::string& loginKey) = 0;
    // Builds the session user interface and starts the inactivity check.
    virtual void HandleConnectionEstablished() = 0;
    virtual void AddSessionToActiveSessions() = 0;
    // When the latest back-end lookup started.
    virtual platform::WallTime ConnectionStartTime() = 0;
};

}  // namespace viewer
