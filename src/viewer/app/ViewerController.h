#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Locked.h"
#include "platform/net/NetworkThread.h"
#include "viewer/app/CommunicationManager.h"
#include "viewer/app/SessionWindow.h"
#include "viewer/app/Viewer.h"

namespace viewer {

class AppDelegate;

// The session window's controller: the launch shows it, starts its session
// with the launch values and hands it back to the application. It creates
// the session's coordinator (`Viewer`), answers the coordinator's calls and
// keeps the window on screen informed. This is the part the start-up needs:
// the session's progress, its ready state and its end; prompts, menus, the
// remote screen and the connection statistics come with the full window.
//
// Threads: created and started on the main thread. The coordinator calls
// the `SessionWindow` members from any thread; they touch the window only
// through the main queue. Flags are atomic, the coordinator and the
// connection `Locked`.
class ViewerController final : public SessionWindow, public std::enable_shared_from_this<ViewerController> {
public:
    // The window on screen, driven on the main thread.
    class View {
    public:
        virtual ~View() = default;
        // Shows the window; `bringToFront` raises it above other
        // applications' windows too.
        virtual void show(bool bringToFront) = 0;
        // The loading label: the launch flavour's tag.
        virtual void setLoadingViewerType(const std::string& text) = 0;
        // The session's progress or state, one line.
        virtual void setStatusText(const std::string& text) = 0;
        // The remote computer's name, once the session knows it.
        virtual void setComputerName(const std::string& name) = 0;
        // A one-button alert over the window; `onClick` runs on its button.
        virtual void showAlert(const std::string& title, const std::string& text, const std::string& buttonTitle,
                               std::function<void()> onClick) = 0;
        // Asks whether to end the session; `answer` gets the choice.
        virtual void askToCloseSession(std::function<void(bool close)> answer) = 0;
    };

    // What the process gives every session window.
    struct Services {
        // Where the session's sockets run; outlives the controller.
        platform::NetworkThread& network;
        // Ends the application in order (exit status 0).
        std::function<void()> terminateApplication;
    };

    // How the application makes a session window for the launch state.
    using Factory = std::function<std::shared_ptr<ViewerController>(std::shared_ptr<CommunicationManager>)>;

    static std::shared_ptr<ViewerController> initWithCommunicationManager(
        std::shared_ptr<CommunicationManager> communicationManager, Services services);
    ViewerController(const ViewerController&) = delete;
    ViewerController& operator=(const ViewerController&) = delete;

    // The window it drives; set once, on the main thread, before it is shown.
    void setView(std::unique_ptr<View> view);

    // The window keeps its default place until window frames are stored.
    void PositionWindowFromIniParameters() {}
    void showWindow(bool bringToFront);
    // Puts the text into the loading label.
    void LoadingViewerTypeLbl(const std::string& text);
    // Starts the session from the values of a login-key launch: creates the
    // coordinator when there is none and hands it the values, which starts
    // the back-end lookup.
    void Start(const Viewer::DirectSessionParameters& launch);

    void setCommunicationManager(std::shared_ptr<CommunicationManager> manager);
    // The application delegate, which outlives every session window.
    void setDelegate(AppDelegate* delegate) { delegate_ = delegate; }

    // Set when the application may end without asking.
    bool shouldClose() const { return shouldClose_; }
    void setShouldClose(bool close) { shouldClose_ = close; }
    // Asks whether to end the session and ends it on yes.
    void showCloseSessionAlert();
    // Ends the session: the close report to the back end, then the end of
    // the application.
    void CloseViewer();
    // The window's close button: true lets the window close (and with it the
    // application); false keeps it while the close is being asked.
    bool windowShouldClose();

    std::string getRequestID() const;
    std::shared_ptr<ServerSessionData> sessionData() const;
    std::shared_ptr<Viewer> viewer() const { return viewer_.get(); }
    // Whether the session's connection has become ready.
    bool isConnected() const { return connected_; }

    // SessionWindow
    void HandleConnectingError(const std::string& message, bool isCustomError) override;
    void DisplayCannotConnectWarning() override;
    bool isApplet() override { return applet_; }
    void setAppletFlag(bool applet) override { applet_ = applet; }
    void fillWithConnection(const std::shared_ptr<VuConnection>& connection) override { connection_.set(connection); }
    void initViewer() override;
    void setTvLoadingText(const std::string& text) override;
    void showMasterPasswordAuthView() override;
    void showRemoteAccountAuthView() override;
    void showTFACodeAuthView() override;
    void HandleConnectionEnded(ConnectionEndedDef reason) override;
    void DisplayModalWindowWithOneButton(const std::string& title, const std::string& text,
                                         const std::string& buttonTitle, std::function<void()> onClick) override;
    void setIsSinfoNotAvailable(bool notAvailable) override { sinfoNotAvailable_ = notAvailable; }
    void setSinfoAlertShowed(bool shown) override { sinfoAlertShown_ = shown; }
    void updateWindowTitleWithStatus(int32_t) override {}
    void addBytesReceived(double) override {}
    void addBytesSent(double) override {}
    void handleCalcConnectionQualityIndex() override {}
    void ClearConnectionRTTValues() override {}
    double handleCalcSessionQualityIndex() override { return 0; }
    double handleCalcWeightedSessionQualityIndex() override { return 0; }
    void showSessionSurveyAndExit() override;
    void StartSessionInactivityCheckTimer() override {}
    void StopSessionInactivityCheckTimer() override {}
    bool IsShareScreenActive() override { return false; }
    void scheduleShareScreenNextCapture() override {}
    void AddSessionToActiveSessions() override {}
    std::shared_ptr<SessionEventSink> makeSessionEventsDispatcher(const std::string&, const std::string&,
                                                                  const std::string&) override {
        return nullptr;
    }
    void StopFTPThread() override {}
    void StopVideoRecording() override {}
    void SaveWindowParametersOnIni() override {}
    void RemoveTemporaryFiles() override {}

private:
    ViewerController(std::shared_ptr<CommunicationManager> communicationManager, Services services);

    // Runs `change` on the view on the main queue, while both live.
    void onView(std::function<void(View&)> change);
    void terminate();

    platform::Locked<std::shared_ptr<CommunicationManager>> communicationManager_;
    const Services services_;
    AppDelegate* delegate_ = nullptr;
    // Main thread only.
    std::unique_ptr<View> view_;
    platform::Locked<std::shared_ptr<Viewer>> viewer_;
    platform::Locked<std::shared_ptr<VuConnection>> connection_;
    std::atomic<bool> shouldClose_{false};
    std::atomic<bool> applet_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> sinfoNotAvailable_{false};
    std::atomic<bool> sinfoAlertShown_{false};
};

}  // namespace viewer
