#pragma once

namespace viewer {

// What the connection's close path asks of the session window through
// `Viewer`. `Viewer` implements it; every call comes on the main thread.
class SessionCloseReceiver {
public:
    virtual ~SessionCloseReceiver() = default;

    // Stops the window's file-transfer worker.
    virtual void StopFTPThread() = 0;
    // Stops a running session recording.
    virtual void StopVideoRecording() = 0;
    // Saves the window frame in the settings.
    virtual void SaveWindowParametersOnIni() = 0;
    // Removes the file transfer's temporary files.
    virtual void RemoveTemporaryFiles() = 0;
    // The connection ended: a close found its socket already closed.
    virtual void onGatewayConnectionEnded() = 0;
};

}  // namespace viewer
