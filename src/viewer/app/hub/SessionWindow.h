#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/screen/ImageFlowWindow.h"
#include "viewer/screen/MonitorsModel.h"
#include "viewer/session/ConnectionEndedDef.h"
#include "viewer/session/SessionEventSink.h"
#include "viewer/sysinfo/MonitoringChecks.h"

namespace viewer {

class VuConnection;

// What the session coordinator (`Viewer`) asks of the session window that
// created it: progress and errors to show, prompts, alerts, the connection
// information's byte counts and quality index, and the session's start and
// end. The session window's controller implements it and moves every change
// of the interface to the main thread itself, so these may be called from
// any thread.
class SessionWindow {
public:
    virtual ~SessionWindow() = default;

    // A non-empty message closes the session with that error, shown as the
    // back end's own error text when `isCustomError`; an empty one runs the
    // cannot-connect handling.
    virtual void HandleConnectingError(const std::string& message, bool isCustomError) = 0;
    // The cannot-connect alert, which reports the connection lost.
    virtual void DisplayCannotConnectWarning() = 0;
    // Whether the session comes from an accepted support request.
    virtual bool isApplet() = 0;
    // Whether the agent runs as an applet.
    virtual void setAppletFlag(bool applet) = 0;
    // The session connection of a new pairing.
    virtual void fillWithConnection(const std::shared_ptr<VuConnection>& connection) = 0;
    // Builds the session interface once the connection is ready.
    virtual void initViewer() = 0;
    virtual void setTvLoadingText(const std::string& text) = 0;
    // The secondary-authentication forms.
    virtual void showMasterPasswordAuthView() = 0;
    virtual void showRemoteAccountAuthView() = 0;
    virtual void showTFACodeAuthView() = 0;
    // The connection ended for `reason`: flush, dispatch or end, and for a
    // non-zero reason the reconnect overlay.
    virtual void HandleConnectionEnded(ConnectionEndedDef reason) = 0;
    // A modal one-button dialog (unless one is showing); `onClick` runs when
    // its button is pressed.
    virtual void DisplayModalWindowWithOneButton(const std::string& title, const std::string& text,
                                                 const std::string& buttonTitle, std::function<void()> onClick) = 0;
    virtual void setIsSinfoNotAvailable(bool notAvailable) = 0;
    virtual void setSinfoAlertShowed(bool shown) = 0;
    // Refreshes the title; 0 when a lookup starts.
    virtual void updateWindowTitleWithStatus(int32_t status) = 0;

    // The connection information: byte counts, and the quality index of the
    // connection that just ended.
    virtual void addBytesReceived(double bytes) = 0;
    virtual void addBytesSent(double bytes) = 0;
    // The keep-alive's last round trip; from the keep-alive's thread.
    virtual void setPing(uint32_t milliseconds) = 0;
    virtual void handleCalcConnectionQualityIndex() = 0;
    virtual void ClearConnectionRTTValues() = 0;
    // The session quality indices for the close report (0 without
    // statistics).
    virtual double handleCalcSessionQualityIndex() = 0;
    virtual double handleCalcWeightedSessionQualityIndex() = 0;
    // The end-of-session survey, after which the process ends.
    virtual void showSessionSurveyAndExit() = 0;

    // The technician was idle for longer than the inactivity timeout: the
    // warning with its countdown, which may end the session. Main thread.
    virtual void ShowSessionInactivityWarning() = 0;

    // The technician's screen sharing: whether it runs, and the next capture
    // of the shared screen after a completed write.
    virtual bool IsShareScreenActive() = 0;
    virtual void scheduleShareScreenNextCapture() = 0;
    // The agent asks for the shared picture in another format or size, or
    // ended the sharing; on the main queue.
    virtual void setShareScreenImageFormatAndSize(uint8_t /*format*/, uint32_t /*width*/, uint32_t /*height*/) {}
    virtual void StopShareScreen() {}
    // The technician's screens that the sharing offers.
    virtual MonitorList GetSharingScreens() { return {}; }

    virtual void AddSessionToActiveSessions() = 0;
    // A new session events dispatcher, not started yet.
    virtual std::shared_ptr<SessionEventSink> makeSessionEventsDispatcher(const std::string& userName,
                                                                          const std::string& requestID,
                                                                          const std::string& loginKey) = 0;

    // The close path's requests: stop the file-transfer worker and the
    // recording, save the window frame, remove the file transfer's
    // temporary files.
    virtual void StopFTPThread() = 0;
    virtual void StopVideoRecording() = 0;
    virtual void SaveWindowParametersOnIni() = 0;
    virtual void RemoveTemporaryFiles() = 0;

    // The remote screen, on the main queue: the capture-lost warning, a new
    // image size, a frame to draw, the view's size after a change, and the
    // remote cursor shown or hidden as the window's setting says.
    virtual void ChangeVisibleStatusCaptureLostWarning(bool /*visible*/) {}
    // The "switching session" notice over the remote screen, while the
    // agent switches it to another terminal session.
    virtual void ChangeVisibleStatusSwitchingSession(bool /*visible*/) {}
    virtual void resetImage(uint32_t /*width*/, uint32_t /*height*/, uint32_t /*screenWidth*/,
                            uint32_t /*screenHeight*/, bool /*first*/) {}
    virtual void HandleImageDraw(std::shared_ptr<const ScreenFrame> /*frame*/) {}
    virtual void adjustRemoteDesktopSize() {}
    virtual void handleShowRemoteCursor() {}

    // The remote cursor, from the "mouse_feedback" queue. While the window
    // does not show it, the session drops the cursor packets as they
    // arrive; the default shows none. The image is width x height pixels
    // of four bytes in the bitmap's order, the fourth byte 0 where the
    // pixel is transparent and 255 elsewhere.
    virtual bool GetRemoteCursorStatus() { return false; }
    virtual void HandleMouseImage(std::vector<uint8_t> /*pixels*/, int32_t /*width*/, int32_t /*height*/,
                                  int32_t /*hotspotX*/, int32_t /*hotspotY*/) {}
    virtual void HandleMouseMoved(double /*x*/, double /*y*/) {}
    // The keyboard manager's control mode changed, before the hub stores it.
    virtual void handleControlModeChanged(int32_t /*mode*/) {}
    // Control mode could not take the keyboard: the permission request.
    virtual void showRequireAccessibilityForControlMode() {}

    // The monitors: whether the remote-desktop tab is the one shown (asked
    // from the monitors queue), the agent's monitors document (from the
    // monitors queue; the window hands it to the monitors model), and the
    // number of remote monitors after a stand-in list.
    virtual bool isRemoteDesktopActive() { return false; }
    virtual void HandleMonitorInfo(noxa::ByteView /*data*/) {}
    virtual void HandleMonitorsCountUpdate(size_t /*count*/) {}
    // A chat packet (96 to 103, 105), on the chat queue.
    virtual void HandleNewChatPacket(uint32_t /*type*/, noxa::ByteView /*data*/) {}

    // Recording switched off by the screen when the recorder cannot start.
    // (Whether frames are recorded now the hub keeps itself: the screen's
    // queues ask it.)
    virtual void toggleRecord() {}

    // The agent's credential provider went active or not (on the main
    // queue).
    virtual void didProviderStatusChanged(bool /*active*/) {}
    // A monitoring check's result: a sheet on the window.
    virtual void didQuilChecksReturnWithResult(MonitoringCheckOutcome /*outcome*/) {}
};

}  // namespace viewer
