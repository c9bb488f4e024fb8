#pragma once

#include <memory>
#include <optional>
#include <string>

#include "viewer/login/LoginResult.h"
#include "viewer/session/ConnectionEndedDef.h"

namespace viewer {

class VuConnection;

// What the login handshake asks of the session's coordinator (`Viewer`):
// progress for the session window, the secondary-authentication prompts,
// the answers kept for a reconnection, the agent's refusals, and the result
// of a login the agent accepted. Calls come from the login's queue unless a
// member says otherwise.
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

    // The session's end reason, written whole: a cancelled prompt ends the
    // session as closed by the technician; on the main queue.
    virtual void setDisconnectReason(ConnectionEndedDef reason) = 0;
    // The agent refused the session: too many sessions, too many retries or
    // a failed start; on the main queue.
    virtual void HandleTooManySessionsStatus() = 0;
    // The remote user declined the session, or could not be alerted.
    virtual void HandleSessionDeclinedByUser() = 0;
    virtual void HandleUnableToAlertUser() = 0;
    // The agent runs as an applet (true) or as a service; on the main queue.
    virtual void setAppletFlag(bool applet) = 0;

    // The agent accepted the session on `connection`: the session starts.
    // On the receiving thread, before the connection routes its next frame.
    virtual void HandleLoginSucceeded(const std::shared_ptr<VuConnection>& connection, LoginResult result) = 0;
};

}  // namespace viewer
