#pragma once

#include <cstdint>

namespace viewer {

// Why a session's connection ended, as `Viewer` hands it to the session
// window (by value). `close` says the technician ended the session;
// `sinfo_alert_shown` that a remote restart is expected or the "computer
// not available" alert was already shown, so no further one appears.
struct ConnectionEndedDef {
    // The technician closed the session.
    static constexpr int32_t kClose = 0;
    // The technician shut the remote computer down.
    static constexpr int32_t kRemoteShutdown = 1;
    // The remote user declined, or could not be alerted.
    static constexpr int32_t kDeclined = 2;
    // The remote user closed the agent's applet.
    static constexpr int32_t kAppletClosed = 3;
    // The computer is not available.
    static constexpr int32_t kComputerNotAvailable = 4;
    // The agent restarts to gain administrator rights.
    static constexpr int32_t kRestartForAdmin = 5;
    // The connection was lost (also the state of a live connection).
    static constexpr int32_t kConnectionLost = 7;
    // The technician disconnected the session.
    static constexpr int32_t kDisconnected = 8;
    // The session's inactivity time-out ran out.
    static constexpr int32_t kInactivityTimeout = 9;

    int32_t reason = kConnectionLost;
    bool close = false;
    bool sinfo_alert_shown = false;
};

}  // namespace viewer
