#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/hubfold/NoxaHubfoldHeartBeat.h"
#include "platform/Clock.h"
#include "platform/Timer.h"
#include "platform/net/NetworkThread.h"
#include "viewer/admin/AdminTools.h"
#include "viewer/app/config/CmdLineArgs.h"
#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/config/ConfigFileManager.h"
#include "viewer/app/hub/ConnectionFeatures.h"
#include "viewer/app/hub/ComputerSettings.h"
#include "viewer/app/hub/ConnectionCandidates.h"
#include "viewer/app/hub/LookupAnswerKeys.h"
#include "viewer/app/hub/SessionInactivityCheck.h"
#include "viewer/app/hub/SessionReports.h"
#include "viewer/app/hub/SessionStartup.h"
#include "viewer/app/hub/SessionWindow.h"
#include "viewer/app/hub/TerminalSessions.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "platform/Locked.h"
#include "viewer/backend/VuComServerComm.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/clipboardfiles/YelmFileTransfer.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/feature/SystemCommandRecord.h"
#include "viewer/connection/VuConnection.h"
#include "noxautils/discovery/P2PDataInfo.h"
#include "viewer/discovery/TCPP2PDiscovery.h"
#include "viewer/gateway/VuViewerGWTCPCom.h"
#include "viewer/gateway/VuViewerGWTCPComDelegate.h"
#include "viewer/login/LoginViewer.h"
#include "viewer/portforwarding/NoxaTunelSettingsManager.h"
#include "viewer/portforwarding/TunelSettingsStorage.h"
#include "viewer/portforwarding/TunnelSession.h"
#include "viewer/screen/ImageFlow.h"
#include "viewer/screen/ImageFlowWindow.h"
#include "viewer/screen/MonitorsModel.h"
#include "viewer/screen/ShareScreenSession.h"
#include "viewer/screen/ScreenSession.h"
#include "viewer/session/ConnectionEndedDef.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/session/SessionCloseReceiver.h"
#include "viewer/session/SessionWindowReceiver.h"
#include "viewer/sysinfo/MonitoringChecks.h"
#include "viewer/sysinfo/SystemInfoChannel.h"
#include "viewer/videochat/VideoChat.h"
#include "viewer/vault/ProviderStatusReceiver.h"

namespace viewer {

// The coordinator of one remote session. From the launch values it asks the
// back end which servers serve the agent, optionally discovers the agent on
// the local network, hands the ordered connection candidates to a gateway
// client, creates the session connection when the client pairs a socket and
// starts its login, and passes the login's progress to the session window.
// It records why a connection ended, counts the drops, shows the refusal
// and unavailability alerts and starts a new lookup on reconnection.
//
// Threads: back-end answers come on the main thread, gateway events on the
// gateway client's "delegateQueue", discovery answers on the discovery's
// queue, the login's calls on the connection's queues. Every field is
// either atomic, `Locked` (read and written whole) or a collaborator that
// guards itself (the candidates, the settings, the inactivity check); no
// lock is held while calling out.
// Of the session record it owns the launch values and the lookup answer
// (main thread) and adds the gateway's timings and the inactivity settings;
// the agent's record is the login's.
class Viewer final : public VuViewerGWTCPComDelegate,
                     public VuComServerCommDelegate,
                     public LoginViewer,
                     public SessionStartup::Host,
                     public SessionCloseReceiver,
                     public SessionWindowReceiver,
                     public TunelSettingsStorage,
                     public ImageFlowWindow,
                     public ProviderStatusDelegate,
                     public std::enable_shared_from_this<Viewer> {
public:
    // The session window's default back-end port.
    static constexpr uint32_t kDefaultComServerPort = 443;
    // Bytes per second a direct connection may use, and a gateway
    // connection whose server entry names no limit.
    static constexpr uint64_t kP2PMaxBandwidth = 9999ull * 1024;
    static constexpr uint64_t kGatewayDefaultMaxBandwidth = 1024ull * 1024;
    // Characters of the smp text before its enciphered part.
    static constexpr size_t kSmpHeadLength = LookupAnswerKeys::kSmpHeadLength;

    // What the viewer process gives every session.
    struct Services {
        // Where the discovery's sockets run.
        platform::NetworkThread& network;
        // The viewer's settings; none in tests that do not need them, and
        // then every setting reads as unset and nothing is saved.
        std::shared_ptr<ConfigFileModel> viewerSettings;
        // Opens the configuration file of a launch flavour; used in the
        // device-management flavour.
        std::function<std::shared_ptr<ConfigFileManager>(int viewerType)> openConfigFile;
        // The port-forwarding rules, which read and store the computer's
        // rules through this object; none in tests that do not need them.
        NoxaTunelSettingsManager* tunnelRules = nullptr;
        // Ends the application; after the close report.
        std::function<void()> terminateApplication;
        // The technician's own screens, for the monitors model; none
        // describes no local monitor.
        std::shared_ptr<LocalScreens> localScreens = nullptr;
        // The technician's clipboard, shared with the remote computer; none
        // shares nothing.
        std::shared_ptr<LocalClipboard> localClipboard = nullptr;
        // Shows the progress and questions of files pasted from the remote
        // clipboard; none pastes without them.
        std::shared_ptr<YelmFileTransferPresenter> clipboardCopyPresenter = nullptr;
        // Makes a connection's voice call on its first use; none offers no calls.
        ConnectionFeatures::VoipCallMaker makeVoipCall = {};
    };

    static std::shared_ptr<Viewer> initWithViewerController(std::weak_ptr<SessionWindow> viewerController,
                                                            std::shared_ptr<CommunicationManager> communicationManager,
                                                            std::optional<CmdLineArgs> cmdLineArgs, Services services);
    ~Viewer() override;
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // What a link session's launch gives beside `CmdLineArgs`.
    struct LinkSessionParameters {
        platform::WallTime connectionStartDate{};
        OptionalText p2pAddress{};
        OptionalText p2pPort{};
        OptionalText requestID{};
    };
    // What a direct session's launch gives.
    struct DirectSessionParameters {
        OptionalText userName{};
        OptionalText loginKey{};
        OptionalText requestKey{};
        OptionalText requestID{};
        OptionalText serverID{};
        OptionalText p2pAddress{};
        OptionalText p2pPort{};
        OptionalText techName{};
    };
    // A link session: the launch values of `CmdLineArgs` and these, then the
    // lookup.
    void HandleSessionParameters(const LinkSessionParameters& launch);
    // A direct session: the values given, then the lookup.
    void HandleSessionParameters(const DirectSessionParameters& launch);

    // The lookup "getserverbyid.php": the link-session and the direct-session
    // forms.
    void callGetServerById();
    void callGetServerByIdNoxa();
    // Applies a valid lookup answer to the session record and keeps the
    // key texts; false only when the answer is not an XML document.
    bool processGetServerByIdResponse(const std::string& answer);
    // A peer found by the discovery becomes a direct candidate, unless the
    // candidates were already handed to the gateway client.
    void AddTCPP2PConnection(const noxa::P2PDataInfo& peer);
    // Builds the candidate list and starts a new gateway client with a copy
    // of it.
    void startConnectionEstablishment();
    // Connects the session's port-forwarding rules (the process's, unless
    // the services name others) to `connection`.
    void enableTcpTunel(const std::shared_ptr<VuConnection>& connection) override;

    // The session window. It owns Qt objects, which may only be let go of
    // on the main thread: taken on another thread, the window is handed
    // back to the main queue when the caller is done with it, so that the
    // other thread is never its last owner.
    std::shared_ptr<SessionWindow> GetViewController() const;
    const std::shared_ptr<ServerSessionData>& sessionData() const { return sessionData_; }
    const std::shared_ptr<CommunicationManager>& communicationManager() const { return communicationManager_; }
    std::shared_ptr<VuConnection> vuConnection() const { return vuConnection_.get(); }
    std::shared_ptr<noxa::NoxaHubfoldHeartBeat> hubfoldHeartBeat() const { return hubfoldHeartBeat_; }
    // The candidates of the latest run, in the order they are tried.
    std::vector<RemoteConnectionData> connectionsArray() const;
    platform::WallTime ConnectionEndTime() const { return connectionEndTime_.get(); }
    bool ConnectedBefore() const { return connectedBefore_; }
    // Counted by the window when it builds the session interface.
    uint32_t NumberOfConnections() const { return numberOfConnections_; }
    void setNumberOfConnections(uint32_t count) { numberOfConnections_ = count; }
    uint32_t NumberOfConnectionDrops() const { return numberOfConnectionDrops_; }
    bool TooManySessions() const { return tooManySessions_; }
    uint32_t PreferredComServerPort() const { return preferredComServerPort_; }
    // The back-end port that last answered; 0 keeps the current one.
    void setPreferredComServerPort(uint32_t port) {
        if (port != 0) preferredComServerPort_ = port;
    }

    // The end reasons the window and the remote commands set.
    void HandleCloseSession();
    void HandleDisconnectSession();
    void HandleSessionTimeout();
    void HandleConnectionLost();
    void HandleAppletClosedByClient();
    void HandleEmergencyRestart();
    void HandleRestartSafeMode();
    void HandleSystemShutdown();
    void HandleRequestAdminPrivileges();
    // The computer is not available: the alert, once.
    void HandleServerNotAvailable();
    // Disconnects the gateway client of the current run.
    void Disconnect();
    // A new lookup, in the form of the session type.
    void RetryConnection();

    // The session's reports: the close report to the back end (then the
    // survey, and the end of the process), the management products' start
    // and stop reports, and the remote user's name.
    void CallCloseViewer() { reports_->CallCloseViewer(); }
    void sendStartStopEvent(bool start) { reports_->sendStartStopEvent(start); }
    void SendUserLoggedIn(const std::string& name) { reports_->SendUserLoggedIn(name); }

    // Monitoring checks of a remote process or service, made from the
    // System tab; each result shows as a sheet on the session window.
    void handleTovanProcChecks(const std::string& name) { monitoringChecks_->handleTovanProcChecks(name); }
    void handleTovanSrvChecks(const std::string& name) { monitoringChecks_->handleTovanSrvChecks(name); }
    const std::shared_ptr<MonitoringChecks>& monitoringChecks() const { return monitoringChecks_; }

    // The inactivity auto-pause countdown for an inactivity time-out.
    static int32_t autoPauseTimeoutFor(int32_t inactivityTimeout);
    // The bandwidth limit of a new connection: the server entry's limit
    // (0 when it is not a number) for a gateway connection that names one.
    static uint64_t maxBandwidthFor(bool isP2P, const OptionalText& perConnGWBandwidth);
    // The lookup answer for a log: the texts of the password and key
    // elements replaced.
    static std::string redactLookupAnswer(std::string answer);

    // VuComServerCommDelegate
    void VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                         uint32_t preferredPort) override;
    void VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) override;

    // VuViewerGWTCPComDelegate
    void onGatewayWaitingForPeer(VuViewerGWTCPCom& client) override;
    void onGatewayPeerConnectionEstablished(VuViewerGWTCPCom& client,
                                            const std::shared_ptr<platform::TcpSocket>& socket, bool isP2P) override;
    void onGatewayDataAvailable(VuViewerGWTCPCom& client, uint64_t byteCount) override;
    void onGatewayWriteDataWithTagComplete(VuViewerGWTCPCom& client, const std::shared_ptr<platform::TcpSocket>& socket,
                                           int64_t tag, uint64_t bytesDone) override;
    void onGatewayConnectionEnded(VuViewerGWTCPCom& client) override;
    void onGatewayConnecting() override;
    void onGatewayConnected() override;
    void onGatewayInfoReceived() override;
    void onGatewayPeerTCPConnectionStarted() override;
    void onGatewayPeerTCPConnectionFailed() override;
    void onGatewayPeerNotAvailable() override;
    bool onGatewayPeerShouldTimeout() override;

    // LoginViewer, and the session start-up's host
    void HandleLoadingTextChange(const std::string& key) override;
    void handleMasterPasswordRequired() override;
    void handleRemoteAccountAuthenticationRequired() override;
    void handleTFACodeAuthenticationRequired() override;
    std::optional<std::string> MasterPasswd() override { return masterPassword_.get(); }
    std::optional<std::string> RemoteUser() override { return remoteUsername_.get(); }
    std::optional<std::string> RemotePassword() override { return remotePassword_.get(); }
    void SaveMasterPasswd(std::optional<std::string> password) override;
    void SaveRemoteCredentials(std::optional<std::string> user, std::optional<std::string> password) override;
    void setDisconnectReason(ConnectionEndedDef reason) override;
    // What the end of the connection will be taken for, as recorded so far.
    ConnectionEndedDef disconnectReason() const { return disconnectReason_.get(); }
    void HandleTooManySessionsStatus() override;
    void HandleSessionDeclinedByUser() override;
    void HandleUnableToAlertUser() override;
    void setAppletFlag(bool applet) override;
    // Runs the session start-up.
    void HandleLoginSucceeded(const std::shared_ptr<VuConnection>& connection, LoginResult result) override;
    void setConnectedBefore(bool connected) override { connectedBefore_ = connected; }
    void ClearConnectionRTTValues() override;
    std::shared_ptr<SessionEventSink> makeSessionEventsDispatcher(const std::string& userName,
                                                                  const std::string& requestID,
                                                                  const std::string& loginKey) override;
    void HandleConnectionEstablished() override;
    void AddSessionToActiveSessions() override;
    platform::WallTime ConnectionStartTime() override { return connectionStartTime_.get(); }

    // SessionCloseReceiver
    void StopFTPThread() override;
    void StopVideoRecording() override;
    void SaveWindowParametersOnIni() override;
    void RemoveTemporaryFiles() override;
    // The close path found the socket already closed.
    void onGatewayConnectionEnded() override;

    // ImageFlowWindow: the remote screen's calls, handed on to the session
    // window (on the main queue, where the image flow makes them).
    // Asked on the image queue: read from the sharing itself, never from
    // the window, which must not be let go of there.
    bool IsScreenSharingActive() override;
    void setShareScreenImageFormatAndSize(uint8_t format, uint32_t width, uint32_t height) override;
    void StopShareScreen() override;
    // The technician's screens that the window's sharing offers.
    MonitorList GetSharingScreens();
    void HandleCaptureStatus(bool warningVisible) override;
    // SessionWindowReceiver: the keep-alive's round trip, for the
    // connection information.
    void HandlePingUpdate(uint32_t milliseconds) override;
    void HandleImageReset(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight) override;
    void HandleImageDraw(std::shared_ptr<const ScreenFrame> frame) override;
    void HandleAdjustRemoteDesktopImageSize() override;
    void HandleShowRemoteCursor() override;
    // The recording: the session window decides whether frames are taken
    // now; the recording belongs to the session's request and flavour.
    // `canRecord` is asked on the screen's draw and recorder queues, so it
    // reads a flag the window sets: taking the window there could leave
    // that queue its last owner, and a window is let go of on the main
    // thread only.
    bool canRecord() override { return canRecord_; }
    // The technician's screen sharing of the applet session: the agent's
    // control records go to it, from this connection and the next ones.
    void setShareScreenSession(const std::shared_ptr<ShareScreenSession>& session);
    void setCanRecord(bool record) { canRecord_ = record; }
    void toggleRecord() override;
    RecordingOwner recordingOwner() override;
    // Closes the current connection's recording file.
    void releaseVideoComponents();
    // Pauses and resumes the remote screen of the current connection.
    void suspendRD();
    void resumeRD();
    // The monitors model: the image flow's default list only until the
    // agent has sent its own.
    bool needsDefaultMonitors() override;
    void ProcessMonitorsXML(const std::string& text) override;
    // The session start-up's description of the local monitors.
    std::string GetLocalMonitorsInfoXML() override;

    // ProviderStatusDelegate: handed on to the session window.
    void didProviderStatusChanged(bool active) override;

    // TunelSettingsStorage: the rules stored for the session's computer.
    std::optional<std::string> readTunelSettingsFromSettings() override;
    void saveTunelInSettings(const std::string& text) override;

    // MARK: The window-facing hub

    // The remote cursor packets (112 to 114): registers them with the
    // session's routing table on "mouse_feedback", taken only while the
    // window shows the remote cursor.
    void registerMouseFeedback(PacketRegistry& registry);
    bool GetRemoteCursorStatus();
    // One cursor packet: the image (when it carries a whole one) and then
    // the position go to the window; a damaged packet changes nothing.
    void ProcessMouseFeedback(uint32_t type, noxa::ByteView data);

    // Input gates. Keys go out for every launch flavour but the standalone
    // and reserved ones (1, 4); mouse orders for the flavours 0, 2, 3, 5
    // and 6. Elsewhere both need a macOS computer or settled administrator
    // rights.
    static bool canSendKeyboardEvent(int64_t flavour, int64_t platform, bool requestedPrivileges);
    static bool canSendMouseOrder(int64_t flavour, int64_t platform, bool requestedPrivileges);
    bool canSendKeyboardEvent() const;
    // The window hears of it first, then the mode is stored at once.
    void didKeyboardControlModeChanged(int32_t mode);
    // The keyboard translation's records, sent through the current
    // connection only when the keyboard gate lets keys through.
    void hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t value);
    void hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t type, uint32_t data);
    void didCapslockStatusChange(uint32_t state);
    // Control mode could not take the keyboard: the window asks for it.
    void didStartKeyboardControlFailed();

    // The remote monitors of the current connection; none before one.
    std::shared_ptr<MonitorsModel> monitorsModel() const { return sessionFeatures_.get().monitors; }
    // The shared clipboard of the current connection; none before its login.
    std::shared_ptr<ClipboardManager> clipboardManager() const { return sessionFeatures_.get().clipboard; }
    // The system-information requests of the current connection; none before one.
    std::shared_ptr<SystemInfoChannel> systemInfo() const { return sessionFeatures_.get().systemInfo; }
    std::shared_ptr<VideoChat> videoChat() const { return sessionFeatures_.get().videoChat; }
    std::shared_ptr<VoipSession> voipSession() const { return sessionFeatures_.get().voip; }
    std::shared_ptr<RemoteAudioSession> remoteAudioSession() const { return sessionFeatures_.get().remoteAudio; }
    // The command line of the current connection; none before one.
    std::shared_ptr<ShellSession> shellSession() const {
        const auto tools = sessionFeatures_.get().adminTools;
        return tools ? tools->shellSession() : nullptr;
    }
    // The remote computer's terminal sessions, made at the first of their
    // packets and kept for the window's life; main thread.
    std::shared_ptr<WTSController> wtsController() const { return terminalSessions_.controller(); }
    // A terminal-session packet, on the main thread.
    void HandleWTSSessionPacket(uint32_t type, noxa::ByteView data);
    // The remote screen's image flow of the current connection; none before one.
    std::shared_ptr<ImageFlow> imageFlow() const { return sessionFeatures_.get().images; }
    // The screen decoder's last image format; none without a decoder.
    std::optional<uint8_t> screenImageFormat() const;
    // Starts the screen's processor-load controller afresh, in its saving
    // frame rate (a window back from the dock); nothing without a screen.
    void restartCPUSaveMode();
    // The agent's monitors document (packet 83): the window hands it to
    // the model and sets its monitor buttons from the list.
    void HandleMonitorsData(noxa::ByteView data);
    // A chat packet, on the chat queue: the window's chat reads it.
    void HandleNewChatPacket(uint32_t type, noxa::ByteView data);

    // Remote system commands, sent as one packet 8 each.
    static constexpr uint32_t kSystemCommandPacket = SystemCommandRecord::kPacketType;
    static constexpr uint32_t kSystemCommandAddToMyPCs = SystemCommandRecord::kAddToMyPCs;
    static constexpr uint32_t kSystemCommandPrintingOn = SystemCommandRecord::kPrintingOn;
    static constexpr uint32_t kSystemCommandPrintingOff = SystemCommandRecord::kPrintingOff;
    static constexpr uint32_t kRemotePrintingOnEvent = SessionEventCodes::REMOTE_PRINTING_ENABLED;
    static constexpr uint32_t kRemotePrintingOffEvent = SessionEventCodes::REMOTE_PRINTING_DISABLED;
    // The extended record (`SystemCommandRecord::extended`).
    static noxa::Bytes systemCommandRecordEx(uint32_t code, const std::string& text, bool forceClose);
    // Nothing without a connection.
    void SendSystemCommandEx(uint32_t code, const std::string& text, bool forceClose);
    // Only for an agent that supports remote printing: the command and its
    // session event.
    void HandleRemotePrintingStatusChanged(bool on);
    // False, with nothing sent, for a missing or empty name.
    bool SendAddToMyPCsRequest(const std::optional<std::string>& name, int32_t groupId);
    std::string serverUID() const;

    // Settings, global and per remote computer (keyed by `serverUID`).
    // Without a settings store every save does nothing and every read gives
    // its unset value; so does every per-computer one with an empty UID.
    void saveSettingsWithKey(const std::string& key, const std::string& value);
    std::string getSettingsWithKey(const std::string& key);
    int32_t readColorModeFromSettings();
    void saveColorModeInSettings(int32_t mode);
    int64_t readSizeFromSettings();
    void saveSizeInSettings(int64_t size);
    // The stored default for a computer without its own mode.
    int64_t readClipboardStatus();
    void saveClipboardStatus(int64_t status);
    void saveClearClipboardOnEndMode(int64_t mode);
    void saveStartSessionTabInSettings(int64_t tab);
    void saveDefaultClipboardStatus(int64_t status);
    // The switches of main-menu items 48, 49, 54 and 55; any other item
    // reads false and stores nothing.
    bool readPreferencesWithMainMenuItemType(int64_t type);
    void togglePreferencesWithMainMenuItemType(int64_t type);
    // The technician's inactivity time-out: 5 to 60 minutes set it and start
    // the check, any other value turns it off and stops the check. The
    // current one, in seconds (0 when off), can be saved as the default.
    void handleSessionInactivityTimeoutChange(int64_t minutes);
    void saveInactivityTimeoutAsDefault();
    // The inactivity check: a chain of one-shot checks 60 s apart on the
    // main queue while the timeout is 1 s or more. A check that finds the
    // technician idle for longer than the timeout asks the window for its
    // warning and arms no further check; the chain starts again when the
    // timeout is changed or the next connection is ready. Starting stops a
    // pending check first. Any thread.
    static constexpr platform::Duration kInactivityCheckInterval = SessionInactivityCheck::kInterval;
    void StartSessionInactivityCheckTimer();
    void StopSessionInactivityCheckTimer();
    // One check, on the main thread.
    void CheckSessionTimeoutStatus();
    bool inactivityCheckScheduled() const { return inactivity_.scheduled(); }
    // The technician (or the remote clipboard) did something now. Any
    // thread.
    void UpdateLastActivityTime();

private:
    Viewer(std::weak_ptr<SessionWindow> viewerController, std::shared_ptr<CommunicationManager> communicationManager,
           std::optional<CmdLineArgs> cmdLineArgs, Services services);

    using FormFields = std::vector<std::pair<std::string, OptionalText>>;

    // Posts the lookup with these fields, replacing the earlier request.
    void postLookup(const FormFields& fields);
    void handleLookupAnswer(const std::string& answer, platform::WallTime postTime);
    // Starts the discovery of the agent's local addresses, or the
    // connection at once.
    void discoverOrConnect();
    // Creates the login of a new connection and sends its first packet.
    void startLogin(const std::shared_ptr<VuConnection>& connection);
    // The end of a connection, however it was reported.
    void connectionEnded();
    // Writes the end reason under one change.
    void changeReason(int32_t reason, std::optional<bool> close, std::optional<bool> sinfoAlertShown);
    // Closes the current connection's socket, when there is one.
    void closeSessionSocket();
    // A one-button alert whose button disconnects the gateway client.
    void alertThenDisconnect(const std::string& title, const std::string& text);
    void addSessionEvent(uint32_t event, const std::string& text = "");

    // What the session reports read of this session.
    class ReportsSource final : public SessionReportsSource {
    public:
        explicit ReportsSource(Viewer& viewer) : viewer_(viewer) {}
        uint32_t PreferredComServerPort() override { return viewer_.PreferredComServerPort(); }
        int32_t NumberOfConnections() override { return int32_t(viewer_.NumberOfConnections()); }
        int32_t NumberOfConnectionDrops() override { return int32_t(viewer_.NumberOfConnectionDrops()); }
        std::shared_ptr<noxa::NoxaHubfoldHeartBeat> heartBeat() override { return viewer_.hubfoldHeartBeat(); }
        double handleCalcSessionQualityIndex() override;
        double handleCalcWeightedSessionQualityIndex() override;
        std::optional<std::string> sessionEventSummary() override;
        void showSessionSurveyAndExit() override;
        void addSessionEvent(uint32_t event, const std::string& textValue) override {
            viewer_.addSessionEvent(event, textValue);
        }
        void terminateApplication() override;

    private:
        Viewer& viewer_;
    };

    const std::weak_ptr<SessionWindow> viewerController_;
    const std::shared_ptr<CommunicationManager> communicationManager_;
    const std::optional<CmdLineArgs> cmdLineArgs_;
    const Services services_;
    const std::shared_ptr<ServerSessionData> sessionData_;
    std::shared_ptr<noxa::NoxaHubfoldHeartBeat> hubfoldHeartBeat_;
    ReportsSource reportsSource_{*this};
    const std::shared_ptr<SessionReports> reports_;
    const std::shared_ptr<MonitoringChecks> monitoringChecks_;

    TerminalSessions terminalSessions_;

    platform::Locked<std::shared_ptr<VuConnection>> vuConnection_;
    // The features of the current connection (see `ConnectionFeatures`).
    platform::Locked<ConnectionFeatures> sessionFeatures_;
    // The cursor packets' receiver of the current connection.
    platform::Locked<std::shared_ptr<PacketReceiver>> mouseFeedback_;
    platform::Locked<std::shared_ptr<VuViewerGWTCPCom>> socketConnection_;
    platform::Locked<std::shared_ptr<TCPP2PDiscovery>> tcpP2PDiscovery_;
    platform::Locked<std::shared_ptr<VuComServerComm>> getServerByIDHttpClient_;
    platform::Locked<std::shared_ptr<SessionEventSink>> sessionEvents_;
    platform::Locked<ConnectionEndedDef> disconnectReason_;
    // The key texts of the last lookup answer.
    LookupAnswerKeys lookupAnswer_;
    platform::Locked<platform::WallTime> connectionStartTime_;
    platform::Locked<platform::WallTime> connectionEndTime_;
    platform::Locked<OptionalText> masterPassword_;
    platform::Locked<OptionalText> remoteUsername_;
    platform::Locked<OptionalText> remotePassword_;
    // The viewer's settings, this computer's among them.
    const ComputerSettings settings_;
    // The pending inactivity check, and when the technician last did
    // something.
    SessionInactivityCheck inactivity_;

    // The addresses the next gateway client tries.
    ConnectionCandidates candidates_;

    std::atomic<bool> connectedBefore_{false};
    std::atomic<bool> canRecord_{false};
    platform::Locked<std::weak_ptr<ShareScreenSession>> shareScreen_;
    std::atomic<bool> tooManySessions_{false};
    std::atomic<uint32_t> numberOfConnections_{0};
    std::atomic<uint32_t> numberOfConnectionDrops_{0};
    std::atomic<uint32_t> preferredComServerPort_{kDefaultComServerPort};
};

}  // namespace viewer
