/*
 * Drives one remote-viewing session from launch to connection. It takes launch values from a link
 * or a direct launch and posts a server lookup to the com server. It checks and applies the
 * answer, runs peer discovery if it can, and hands the candidate endpoints to a gateway TCP
 * client. When a peer connects it builds the VuConnection, registers the connection's features and
 * starts the login handshake. After a successful login it adds the clipboard and runs
 * SessionStartup. Launch, lookup, timing and inactivity values live in one shared
 * ServerSessionData that the reports, monitoring checks, settings and inactivity timer also read.
 * Most window-facing calls are forwarded to the session window from GetViewController and are
 * dropped when no window is alive.
 */
#include "viewer/app/hub/Viewer.h"

#include <algorithm>
#include <chrono>

#include "noxautils/ByteOrder.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/TextScan.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/hub/MonitoringCheckPost.h"
#include "viewer/backend/LookupAnswer.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/feature/SystemCommandRecord.h"
#include "viewer/login/VuLoginHandshake.h"
#include "viewer/screen/ImageFlow.h"
#include "viewer/screen/RemoteCursor.h"
#include "viewer/session/SessionWindowReceiver.h"

namespace viewer {

namespace log = noxa::log;
using noxa::VuSimpleXML;

namespace {

// Page the lookup form is posted to, with the com server URL and the preferred port learned from
// earlier answers.
constexpr const char* kLookupPage = "getserverbyid.php";
// saveInactivityTimeoutAsDefault stores the timeout here in seconds; HandleConnectionEstablished
// reads it back when the launch gave no timeout.
constexpr const char* kInactivityTimeoutPreference = "session_inactivity_timeout";
// Inactivity time-outs up to this many seconds get the short auto-pause.
constexpr int32_t kShortInactivityTimeout = 15;
// autoPauseTimeoutFor returns one of these two values: a 15-second time-out gets 60, and a
// 16-second one gets 120.
constexpr int32_t kShortAutoPause = 60;
constexpr int32_t kLongAutoPause = 120;
// The write tag of a share-screen image.
constexpr int64_t kShareScreenWriteTag = 1;

// Every timing in this file takes its stamps from this one wall clock, so differences between them
// are meaningful.
platform::WallTime now() { return platform::Clock::shared()->wallNow(); }

// Gives the lookup query time and the gateway timings in milliseconds.
int32_t millisecondsSince(platform::WallTime start) { return platform::millisecondsSince(start, now()); }

// Session types whose lookup is the link-session form.
bool usesLinkLookup(int64_t sessionType) {
    // RetryConnection uses this to choose callGetServerById over callGetServerByIdNoxa.
    return sessionType == CommunicationManager::kDeviceManagement ||
           sessionType == CommunicationManager::kDeviceManagementStaging ||
           sessionType == CommunicationManager::kMonitoring ||
           sessionType == CommunicationManager::kDeviceManagementLegacy;
}

// Session types whose server password comes enciphered in "smp".
bool usesSmpPassword(int64_t sessionType) {
    // Passed to lookupAnswer_.apply so it knows where this session type keeps the server password.
    return sessionType == CommunicationManager::kDeviceManagement || sessionType == CommunicationManager::kMonitoring;
}

// Session types that tell the back end their device-management server.
bool postsHubfoldUrl(int64_t sessionType) {
    // callGetServerById adds the hubfold_url field only for these types, and only when the launch
    // gave a box URL.
    return sessionType == CommunicationManager::kDeviceManagement ||
           sessionType == CommunicationManager::kDeviceManagementStaging ||
           sessionType == CommunicationManager::kDeviceManagementLegacy;
}

// Blank text becomes "0", so the lookup always carries a value for these fields. For example, a
// missing RequestKey is sent as "0".
OptionalText orZero(const OptionalText& text) { return isBlank(text) ? OptionalText("0") : text; }


}  // namespace

// The viewer is created under a shared_ptr before it is wired to anything, because the tunnel
// rules and the check handler need a pointer to it and weak_from_this only works on an owned
// object.
std::shared_ptr<Viewer> Viewer::initWithViewerController(std::weak_ptr<SessionWindow> viewerController,
                                                         std::shared_ptr<CommunicationManager> communicationManager,
                                                         std::optional<CmdLineArgs> cmdLineArgs, Services services) {
    std::shared_ptr<Viewer> viewer(
        new Viewer(std::move(viewerController), std::move(communicationManager), std::move(cmdLineArgs), services));
    // Tunnel rules are optional; without them enableTcpTunel falls back to the default object.
    if (services.tunnelRules) services.tunnelRules->setViewer(viewer);
    viewer->monitoringChecks_->setResultHandler(
        [weak = std::weak_ptr<Viewer>(viewer)](MonitoringCheckOutcome outcome) {
            // The handler holds the viewer weakly. An outcome that arrives after the viewer or its
            // window is gone is dropped.
            const auto self = weak.lock();
            const auto window = self ? self->GetViewController() : nullptr;
            if (window) window->didQuilChecksReturnWithResult(outcome);
        });
    return viewer;
}

// The later initializers read sessionData_ and *communicationManager_, so both must already be set
// when those members are built.
Viewer::Viewer(std::weak_ptr<SessionWindow> viewerController, std::shared_ptr<CommunicationManager> communicationManager,
               std::optional<CmdLineArgs> cmdLineArgs, Services services)
    : viewerController_(std::move(viewerController)),
      communicationManager_(std::move(communicationManager)),
      cmdLineArgs_(std::move(cmdLineArgs)),
      services_(std::move(services)),
      sessionData_(std::make_shared<ServerSessionData>()),
      reports_(std::make_shared<SessionReports>(sessionData_, *communicationManager_, reportsSource_)),
      monitoringChecks_(std::make_shared<MonitoringChecks>(sessionData_, std::make_shared<MonitoringCheckPost>())),
      settings_(services_.viewerSettings, [session = sessionData_] { return session->launch()->serverUID.value_or(""); }),
      inactivity_([session = sessionData_] { return session->inactivity()->sessionInactivityTimeout; }) {
    // Only hubfold sessions with a config-file opener get a heartbeat. Otherwise hubfoldHeartBeat_
    // stays empty, and every later use checks it first.
    if (!communicationManager_->isHubfold() || !services_.openConfigFile) return;
    const auto configFile = services_.openConfigFile(ConfigFileManager::kDeviceManagementViewer);
    if (!configFile) return;
    // The heartbeat starts from the URL and TLS status saved in the config file.
    hubfoldHeartBeat_ = noxa::NoxaHubfoldHeartBeat::initWithURL(configFile->hubfoldURL(), configFile->tlsStatus());
    // The file remembers the certificate's trust state across launches.
    hubfoldHeartBeat_->setOnStatusChanged([file = configFile](int64_t status) {
        file->setTlsStatus(status);
        file->writeConfigFile();
    });
}

Viewer::~Viewer() {
    // Stops the pending lookup's retries. Responses from the client are matched by identity, so
    // nothing arrives for a dead viewer anyway.
    if (const auto client = getServerByIDHttpClient_.get()) client->setCancelled(true);
}

// MARK: - Launch values and the lookup

void Viewer::HandleSessionParameters(const LinkSessionParameters& launch) {
    // Without command-line arguments, every link field comes from a default-built CmdLineArgs.
    const CmdLineArgs args = cmdLineArgs_.value_or(CmdLineArgs{});
    ServerSessionData& session = *sessionData_;
    session.updateLaunch([&](LaunchValues& values) {
        values.serverUID = args.ServerUID;
        values.ExternalTaskID = orZero(args.ExternalTaskID);
        values.RequestKey = orZero(args.RequestKey);
        // orZero has just given RequestKey a value, so the dereference always has text to work on.
        noxa::replaceAll(*values.RequestKey, "+", "%%2B");
        values.Timestamp = args.Timestamp;
        values.RequestSignature = args.RegSig;
        values.ExternalSessionID = args.ExternalSessionID;
        values.TechName = args.TechName;
        values.DeviceName = args.DeviceName;
        values.RequestID = orZero(launch.requestID);
        values.requestStamp = session.nextStamp();
        values.ExternalBoxIP = args.HubfoldURL;
        values.IsQUIL = args.IsQUIL;
        values.TVScURL = args.TVScUrl;
        values.P2PIpAddress = launch.p2pAddress;
        values.P2PPort = launch.p2pPort;
    });
    session.updateInactivity([&args](InactivitySettings& settings) {
        settings.sessionInactivityTimeout = args.SessionInactivityTimeout;
        // A zero or negative time-out leaves the auto-pause value as it was. For example, a
        // time-out of 10 seconds gives an auto-pause of 60.
        if (args.SessionInactivityTimeout > 0) {
            settings.sessionInactivityAutoPauseTimeout = autoPauseTimeoutFor(args.SessionInactivityTimeout);
        }
    });
    // postLookup overwrites this with the post time straight after, through callGetServerById.
    connectionStartTime_.set(launch.connectionStartDate);

    // A URL from the config file wins; the launch URL only fills a heartbeat that has none.
    if (hubfoldHeartBeat_ && hubfoldHeartBeat_->url().empty() && args.HubfoldURL) {
        hubfoldHeartBeat_->setUrl(*args.HubfoldURL);
    }
    // The lookup is posted before the start event is sent.
    callGetServerById();
    sendStartStopEvent(true);
}

// A direct launch sets no inactivity values and sends no start event. It uses the credential form
// of the lookup.
void Viewer::HandleSessionParameters(const DirectSessionParameters& launch) {
    ServerSessionData& session = *sessionData_;
    session.updateLaunch([&](LaunchValues& values) {
        values.serverUID = launch.serverID;
        values.Username = launch.userName;
        values.LoginKey = launch.loginKey;
        values.RequestKey = launch.requestKey;
        values.RequestID = launch.requestID;
        values.requestStamp = session.nextStamp();
        values.P2PIpAddress = launch.p2pAddress;
        values.P2PPort = launch.p2pPort;
        values.TechName = launch.techName;
    });
    callGetServerByIdNoxa();
}

// Builds the link-session lookup form from the stored launch values. RetryConnection sends the
// same form again.
void Viewer::callGetServerById() {
    const ServerSessionData& session = *sessionData_;
    const auto launched = session.launch();
    FormFields fields = {
        {"ServerID", launched->serverUID},
        {"requestid", session.RequestID()},
        {"requestkey", session.RequestKey()},
        {"timestamp", launched->Timestamp},
        {"externalid", launched->ExternalSessionID},
        {"externaltaskid", launched->ExternalTaskID},
        {"signature", launched->RequestSignature},
        {"techname", launched->TechName},
    };
    // The box URL is tested first, so a missing URL never adds the field, whatever the session
    // type.
    if (const auto& boxURL = launched->ExternalBoxIP; boxURL && postsHubfoldUrl(communicationManager_->SessionType())) {
        fields.emplace_back("hubfold_url", boxURL);
    }
    if (session.permissions().IsQUIL) fields.emplace_back("is_quil", "1");
    postLookup(fields);
}

// Direct-launch form: login key and user name take the place of the signature, timestamp and
// external ids.
void Viewer::callGetServerByIdNoxa() {
    const ServerSessionData& session = *sessionData_;
    const auto launched = session.launch();
    postLookup({
        {"ServerID", launched->serverUID},
        {"requestid", session.RequestID()},
        {"requestkey", session.RequestKey()},
        {"loginkey", launched->LoginKey},
        {"username", launched->Username},
    });
}

// Every post creates a new client and makes it the current one. The response handlers ignore any
// client that is no longer current.
void Viewer::postLookup(const FormFields& fields) {
    // The connection start time restarts on every lookup, retries included.
    connectionStartTime_.set(now());
    if (const auto window = GetViewController()) window->updateWindowTitleWithStatus(0);
    auto client = std::make_shared<VuComServerComm>(weak_from_this(), communicationManager_->comserverURL(),
                                                     kLookupPage, preferredComServerPort_);
    for (const auto& [key, value] : fields) client->addParam(key, value);
    // The old client is read before the new one is stored, then cancelled only after the new one
    // is current.
    std::shared_ptr<VuComServerComm> replaced = getServerByIDHttpClient_.get();
    getServerByIDHttpClient_.set(client);
    // Its answer would be ignored anyway; this also stops its retries.
    if (replaced) replaced->setCancelled(true);
    client->postDataAsync();
}

void Viewer::VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                             uint32_t preferredPort) {
    // An answer from a replaced client is dropped here, so only the latest lookup can move the
    // session on.
    if (&client != getServerByIDHttpClient_.get().get()) return;
    // A port of zero keeps the earlier preference for the next post.
    if (preferredPort != 0) preferredComServerPort_ = preferredPort;
    handleLookupAnswer(responseText, client.postTime());
}

void Viewer::VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) {
    // A failure from a replaced client is ignored for the same reason as its answers.
    if (&client != getServerByIDHttpClient_.get().get()) return;
    log::error("Viewer::VuComServerCommRequestFailed - Error communicating with Noxa infrastructure - ResponseCode: {}",
               responseCode);
    if (const auto window = GetViewController()) window->DisplayCannotConnectWarning();
}

// The query time is recorded before any check, so even a failed answer has a timing. The checks
// run in order: empty answer, no valid tag, valid not "1", then a parse failure; each stops with
// an error in the window.
void Viewer::handleLookupAnswer(const std::string& answer, platform::WallTime postTime) {
    const int32_t queryTime = millisecondsSince(postTime);
    sessionData_->updateTimings([queryTime](SessionTimings& timings) { timings.ServerByIdWebQueryTime = queryTime; });
    const auto window = GetViewController();
    // The generic error: an empty message and false, so no server text is offered.
    const auto cannotConnect = [&window] {
        if (window) window->HandleConnectingError("", false);
    };
    if (!noxa::hasContent(answer)) {
        log::error("Viewer::handleLookupAnswer - getServerByID: Error, empty response: {}", answer);
        cannotConnect();
        return;
    }
    std::string valid;
    if (!VuSimpleXML::FindVariableString(answer, "valid", valid, "", false)) {
        log::error("Viewer::handleLookupAnswer - getServerByID: Error - Invalid Response from comserver (expected "
                   "<valid> tag, but it wasn't found): {}",
                   redactLookupAnswer(answer));
        cannotConnect();
        return;
    }
    // Here a valid tag of, for example, "0" is handled. An errormsg tag supplies the text, and
    // hasErrorMessage tells the window whether there is text to show. If an authfailure tag is
    // present, the localized auth-failure string replaces that text. The tag's presence decides
    // this; its value is read into ignored and never used.
    if (valid != "1") {
        log::error("Viewer::handleLookupAnswer - getServerByID: Error - Invalid Server (valid tag exists, but value "
                   "doesn't equal to 1): {}",
                   redactLookupAnswer(answer));
        std::string errorMessage;
        const bool hasErrorMessage = VuSimpleXML::FindVariableString(answer, "errormsg", errorMessage, "", false);
        int32_t ignored = 0;
        const bool authFailure = VuSimpleXML::FindVariableInt(answer, "authfailure", ignored, 0);
        if (hasErrorMessage) log::error("Viewer::handleLookupAnswer - getServerByID: Error message: {}", errorMessage);
        if (authFailure) log::error("Viewer::handleLookupAnswer - getServerByID: Account auth failed...");
        if (window) {
            window->HandleConnectingError(authFailure ? VuLanguage::get("comserver_auth_failure") : errorMessage,
                                          hasErrorMessage);
        }
        return;
    }
    if (!processGetServerByIdResponse(answer)) {
        log::error("Viewer::handleLookupAnswer - getServerByID: Error, invalid XML (can't parse getServerById "
                   "response): {}",
                   redactLookupAnswer(answer));
        cannotConnect();
        return;
    }
    // Peers found during an earlier attempt are cleared before this answer starts a new discovery.
    candidates_.reset();
    discoverOrConnect();
}

// Discovery is skipped when the launch gave a P2P address, when the window is an applet, or when
// the first server has no addresses. An empty server list also skips it, and
// startConnectionEstablishment then reports the server as not available. Otherwise each found peer
// is added to candidates_, and the end of discovery starts the gateway connection.
void Viewer::discoverOrConnect() {
    const ServerSessionData& session = *sessionData_;
    const auto answered = session.lookup();
    const auto& servers = answered->servers;
    const auto window = GetViewController();
    const bool applet = window && window->isApplet();
    if (!isBlank(session.launch()->P2PIpAddress) || applet || servers.empty() ||
        servers.front().AvailableIPAddresses.empty()) {
        startConnectionEstablishment();
        return;
    }
    // The discovery callbacks hold the viewer weakly, so a running discovery does not keep it
    // alive.
    const std::weak_ptr<Viewer> weak = weak_from_this();
    auto discovery = TCPP2PDiscovery::initWithServerUID(
        session.launch()->serverUID.value_or(""), servers.front().AvailableIPAddresses,
        [weak](const noxa::P2PDataInfo& peer) {
            if (const auto self = weak.lock()) self->AddTCPP2PConnection(peer);
        },
        [weak] {
            if (const auto self = weak.lock()) self->startConnectionEstablishment();
        },
        services_.network, platform::MainQueue::shared());
    // Stored so the discovery object stays alive while its packets and replies are handled.
    tcpP2PDiscovery_.set(discovery);
    discovery->SendDiscoveryPackets();
}

bool Viewer::processGetServerByIdResponse(const std::string& answer) {
    // When apply rejects the answer, the TLS setting is not looked at and the caller reports
    // invalid XML.
    if (!lookupAnswer_.apply(answer, *sessionData_, usesSmpPassword(communicationManager_->SessionType()))) return false;
    if (sessionData_->lookup()->disableHFTLSCheck) {
        log::info("Viewer::processGetServerByIdResponse - Disabled TLS checks for Hubfold calls");
        // The bypass reaches the heartbeat only if one was created in the constructor.
        if (hubfoldHeartBeat_) hubfoldHeartBeat_->setTlsBypass(true);
    }
    return true;
}

// Every lookup answer is redacted before it is logged.
std::string Viewer::redactLookupAnswer(std::string answer) { return LookupAnswerKeys::redact(std::move(answer)); }

// MARK: - Candidates

void Viewer::AddTCPP2PConnection(const noxa::P2PDataInfo& peer) {
    // addDiscoveredPeer refuses a peer once the connection has already started, as the log line
    // below says.
    if (!candidates_.addDiscoveredPeer(peer)) {
        log::info("Viewer::AddTCPP2PConnection - Ignored P2P Connection {}:{}, the connection already started",
                  peer.IPAddress, peer.Port);
        return;
    }
    log::info("Viewer::AddTCPP2PConnection - Added new P2P Connection: {}:{}", peer.IPAddress, peer.Port);
}

// Reached directly from discoverOrConnect or from the end of discovery. Only the first server's
// data is used to build the gateway client.
void Viewer::startConnectionEstablishment() {
    const ServerSessionData& session = *sessionData_;
    const auto answered = session.lookup();
    const auto& servers = answered->servers;
    if (servers.empty()) {
        log::error("Viewer::startConnectionEstablishment - Error - gateway information not found...");
        HandleServerNotAvailable();
        return;
    }
    const auto launched = session.launch();
    // handOver combines the launch's P2P endpoint, the first server and whatever candidates_ holds
    // into the list the gateway client tries.
    std::vector<RemoteConnectionData> candidates =
        candidates_.handOver(launched->P2PIpAddress, launched->P2PPort, servers.front());
    const LookupAnswerKeys::KeyTexts keys = lookupAnswer_.keys();
    // Missing key texts are passed as empty strings.
    auto client = VuViewerGWTCPCom::initWithServerID(
        answered->ServerID.value_or(""), weak_from_this(), std::move(candidates),
        keys.serverIDSignature.value_or(""), keys.viewerPublicKeyPEMBase64.value_or(""),
        keys.viewerPublicKeySignature.value_or(""), keys.viewerPrivateKeyPEMBase64.value_or(""), services_.network);
    // Stored before startConnection, so callbacks that arrive during the start already find the
    // current client.
    socketConnection_.set(client);
    client->startConnection();
}

std::vector<RemoteConnectionData> Viewer::connectionsArray() const { return candidates_.list(); }


// MARK: - Gateway events

void Viewer::onGatewayWaitingForPeer(VuViewerGWTCPCom&) {
    log::info("Viewer::onGatewayWaitingForPeer - Gateway connection waiting for peer connection...");
}

// The steps run in a set order. Timings come first, then the connection is built, then its
// features register. The existing share-screen session and mouse feedback are attached next. Only
// then is the connection made the frame receiver, and after that the login starts and the window
// is given the connection.
void Viewer::onGatewayPeerConnectionEstablished(VuViewerGWTCPCom& client,
                                                const std::shared_ptr<platform::TcpSocket>& socket, bool isP2P) {
    log::info("Viewer::onGatewayPeerConnectionEstablished - {} connection established...",
              isP2P ? "P2P" : "Gateway peer");
    ServerSessionData& session = *sessionData_;
    session.updateTimings([](SessionTimings& timings) {
        const auto& tcpStart = timings.tcpConnectionTimeStartDate;
        // Without a recorded TCP start the time is 0.
        timings.tcpConnectionTime = tcpStart ? millisecondsSince(*tcpStart) : 0;
    });
    const auto answered = session.lookup();
    const auto& servers = answered->servers;
    // The bandwidth limit comes from the last server in the list, and is blank when there are
    // none.
    const OptionalText bandwidth = servers.empty() ? OptionalText() : servers.back().PerConnGWBandwidth;

    VuConnectionReceivers receivers;
    receivers.sessionClose = weak_from_this();
    receivers.sessionWindow = weak_from_this();
    receivers.gateway = client.weak_from_this();
    auto connection = VuConnection::initWithSocket(socket, maxBandwidthFor(isP2P, bandwidth), isP2P, receivers);
    vuConnection_.set(connection);
    // Every feature of the connection registers its packets before the
    // first frame is read.
    sessionFeatures_.set(
        ConnectionFeatures::make(shared_from_this(), connection, services_.localScreens, services_.makeVoipCall));
    // A sharing session that began before this connection is attached to the new image feature.
    if (const auto sharing = shareScreen_.get().lock()) setShareScreenSession(sharing);
    registerMouseFeedback(*connection);
    // Frames are read on this thread after this notice returns: the new
    // connection meets the first of them.
    client.setFrameReceiver(connection);
    // The hello goes out after the connection receives frames, so the reply has somewhere to land.
    startLogin(connection);
    if (const auto window = GetViewController()) window->fillWithConnection(connection);
}

// MARK: - Terminal sessions

void Viewer::HandleWTSSessionPacket(uint32_t type, noxa::ByteView data) {
    terminalSessions_.process(weak_from_this(), type, data);
}

// MARK: - ImageFlowWindow

std::shared_ptr<SessionWindow> Viewer::GetViewController() const {
    auto window = viewerController_.lock();
    const auto main = platform::MainQueue::current();
    if (!window || !main || main->isCurrent()) return window;
    SessionWindow* const raw = window.get();
    return std::shared_ptr<SessionWindow>(raw, [main, held = std::move(window)](SessionWindow*) mutable {
        main->async([held = std::move(held)]() mutable { held.reset(); });
    });
}

// False when no sharing session is alive.
bool Viewer::IsScreenSharingActive() {
    const auto sharing = shareScreen_.get().lock();
    return sharing && sharing->isActive();
}

void Viewer::setShareScreenImageFormatAndSize(uint8_t format, uint32_t width, uint32_t height) {
    if (const auto window = GetViewController()) window->setShareScreenImageFormatAndSize(format, width, height);
}

void Viewer::StopShareScreen() {
    if (const auto window = GetViewController()) window->StopShareScreen();
}

MonitorList Viewer::GetSharingScreens() {
    const auto window = GetViewController();
    return window ? window->GetSharingScreens() : MonitorList{};
}

// The session is always stored. Its control records are wired only when the image feature exists;
// onGatewayPeerConnectionEstablished calls this again once a connection has one.
void Viewer::setShareScreenSession(const std::shared_ptr<ShareScreenSession>& session) {
    shareScreen_.set(session);
    const auto images = sessionFeatures_.get().images;
    if (!images) return;
    // Held weakly: the records stop with the sharing they belong to.
    images->setControlRecordsSink([weak = std::weak_ptr<ShareScreenSession>(session)](noxa::ByteView payload) {
        if (const auto sharing = weak.lock()) sharing->controlPacket(payload);
    });
}

void Viewer::HandleCaptureStatus(bool warningVisible) {
    if (const auto window = GetViewController()) window->ChangeVisibleStatusCaptureLostWarning(warningVisible);
}

void Viewer::HandlePingUpdate(uint32_t milliseconds) {
    if (const auto window = GetViewController()) window->setPing(milliseconds);
}

void Viewer::HandleImageReset(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight) {
    if (const auto window = GetViewController()) window->resetImage(width, height, screenWidth, screenHeight, false);
    // The session's summary counts every image size the agent sent.
    if (const auto events = sessionEvents_.get()) events->AddNewResolution(width, height);
}

void Viewer::HandleImageDraw(std::shared_ptr<const ScreenFrame> frame) {
    if (const auto window = GetViewController()) window->HandleImageDraw(std::move(frame));
}

void Viewer::HandleAdjustRemoteDesktopImageSize() {
    if (const auto window = GetViewController()) window->adjustRemoteDesktopSize();
}

void Viewer::HandleShowRemoteCursor() {
    if (const auto window = GetViewController()) window->handleShowRemoteCursor();
}

void Viewer::toggleRecord() {
    if (const auto window = GetViewController()) window->toggleRecord();
}

// A missing id or key becomes an empty string, and a missing communication manager gives a session
// type of -1.
RecordingOwner Viewer::recordingOwner() {
    return RecordingOwner{.requestId = sessionData_->RequestID().value_or(""),
                          .requestKey = sessionData_->RequestKey().value_or(""),
                          .sessionType = communicationManager_ ? communicationManager_->SessionType() : -1};
}

void Viewer::releaseVideoComponents() {
    // These three do nothing before a connection has a screen feature.
    if (const auto screen = sessionFeatures_.get().screen) screen->releaseVideoComponents();
}

void Viewer::suspendRD() {
    if (const auto screen = sessionFeatures_.get().screen) screen->suspendRD();
}

void Viewer::resumeRD() {
    if (const auto screen = sessionFeatures_.get().screen) screen->resumeRD();
}

// MARK: - Monitors

void Viewer::HandleMonitorsData(noxa::ByteView data) {
    if (const auto window = GetViewController()) window->HandleMonitorInfo(data);
}

void Viewer::HandleNewChatPacket(uint32_t type, noxa::ByteView data) {
    if (const auto window = GetViewController()) window->HandleNewChatPacket(type, data);
}

// CPU-save mode is first turned off and then back on, which restarts it; there is no effect
// without an image feature.
void Viewer::restartCPUSaveMode() {
    const auto images = sessionFeatures_.get().images;
    if (!images) return;
    images->DisableCPUSaveMode();
    images->ActivateCPUSaveMode();
}

// Empty until a connection has an image feature with a decoder.
std::optional<uint8_t> Viewer::screenImageFormat() const {
    const auto images = sessionFeatures_.get().images;
    const auto decoder = images ? images->ImgDecoder() : nullptr;
    if (!decoder) return std::nullopt;
    return decoder->ImgFormat();
}

// False when there is no monitors model, so no default list is asked for.
bool Viewer::needsDefaultMonitors() {
    const auto monitors = monitorsModel();
    return monitors && !monitors->hasMonitorsInformation();
}

void Viewer::ProcessMonitorsXML(const std::string& text) {
    const auto monitors = monitorsModel();
    // The image flow asks for the default list on its own queue and hands
    // it over later on the main queue; the agent's document may have come
    // in between, and the stand-in must not replace it.
    if (!monitors || !monitors->ProcessDefaultMonitorsXML(text)) return;
    if (const auto window = GetViewController()) {
        // The count is read from the model after the default list was accepted.
        window->HandleMonitorsCountUpdate(monitors->getMonitorsInformation()->size());
    }
}

std::string Viewer::GetLocalMonitorsInfoXML() {
    const auto monitors = monitorsModel();
    return monitors ? monitors->GetLocalMonitorsInfoXML() : std::string();
}

// Without injected rules, the default settings object supplies them. The returned tunnels are kept
// with the connection's other features.
void Viewer::enableTcpTunel(const std::shared_ptr<VuConnection>& connection) {
    NoxaTunelSettingsManager& rules =
        services_.tunnelRules ? *services_.tunnelRules : NoxaTunelSettingsManager::defaultObject();
    auto tunnels = TunnelSession::enableTcpTunel(*connection, connection, rules);
    sessionFeatures_.update([&](ConnectionFeatures& features) { features.tunnels = std::move(tunnels); });
}

// The handshake becomes the connection's login handler before the hello is sent, so the agent's
// reply reaches it.
void Viewer::startLogin(const std::shared_ptr<VuConnection>& connection) {
    VuLoginHandshake::Settings settings;
    settings.launchFlavour = communicationManager_->SessionType();
    settings.viewerVersion = noxa::Bundle::appVersion();
    settings.isQuil = sessionData_->permissions().IsQUIL;
    auto login = std::make_shared<VuLoginHandshake>(connection, sessionData_,
                                                    noxa::Configuration::shared().get("login.user_name"),
                                                    weak_from_this(), std::move(settings));
    connection->setLoginHandler(login);
    login->sendHello();
}

void Viewer::onGatewayDataAvailable(VuViewerGWTCPCom&, uint64_t byteCount) {
    if (const auto window = GetViewController()) window->addBytesReceived(static_cast<double>(byteCount));
}

// Every completed write is counted as sent bytes. A write tagged as share-screen schedules the
// next capture, but only while the window still shares.
void Viewer::onGatewayWriteDataWithTagComplete(VuViewerGWTCPCom&, const std::shared_ptr<platform::TcpSocket>&,
                                               int64_t tag, uint64_t bytesDone) {
    const auto window = GetViewController();
    if (!window) return;
    window->addBytesSent(static_cast<double>(bytesDone));
    if (tag == kShareScreenWriteTag && window->IsShareScreenActive()) window->scheduleShareScreenNextCapture();
}

// The gateway notices below run in this order. Connected starts the query clock, and info received
// closes it and starts the agent clock. The TCP start stamps the time that
// onGatewayPeerConnectionEstablished measures.
void Viewer::onGatewayConnecting() { HandleLoadingTextChange("get_sinfo_viewer_loading"); }

void Viewer::onGatewayConnected() {
    sessionData_->updateTimings([](SessionTimings& timings) { timings.queryTimeStartDate = now(); });
}

void Viewer::onGatewayInfoReceived() {
    sessionData_->updateTimings([](SessionTimings& timings) {
        const auto& start = timings.queryTimeStartDate;
        timings.queryTime = start ? millisecondsSince(*start) : 0;
        timings.connectionToAgentStartDate = now();
    });
}

void Viewer::onGatewayPeerTCPConnectionStarted() {
    HandleLoadingTextChange("pc_is_ready_to_receive_tcp_connections_viewer_load");
    sessionData_->updateTimings([](SessionTimings& timings) { timings.tcpConnectionTimeStartDate = now(); });
}

void Viewer::onGatewayPeerTCPConnectionFailed() {
    HandleLoadingTextChange("tcpconn_pc_is_not_available_to_receive_connections");
}

void Viewer::onGatewayPeerNotAvailable() { HandleServerNotAvailable(); }

// True only while a connection exists and waits for user interaction.
bool Viewer::onGatewayPeerShouldTimeout() {
    const auto connection = vuConnection_.get();
    return connection && connection->WaitingForUserInteration();
}

// MARK: - Login

void Viewer::HandleLoadingTextChange(const std::string& key) {
    // The key is looked up in the current language before it is shown.
    if (const auto window = GetViewController()) window->setTvLoadingText(VuLanguage::get(key));
}

void Viewer::handleMasterPasswordRequired() {
    if (const auto window = GetViewController()) window->showMasterPasswordAuthView();
}

void Viewer::handleRemoteAccountAuthenticationRequired() {
    if (const auto window = GetViewController()) window->showRemoteAccountAuthView();
}

void Viewer::handleTFACodeAuthenticationRequired() {
    if (const auto window = GetViewController()) window->showTFACodeAuthView();
}

// Replaces any earlier value; nullopt clears it.
void Viewer::SaveMasterPasswd(std::optional<std::string> password) { masterPassword_.set(std::move(password)); }

void Viewer::SaveRemoteCredentials(std::optional<std::string> user, std::optional<std::string> password) {
    remoteUsername_.set(std::move(user));
    remotePassword_.set(std::move(password));
}

void Viewer::setAppletFlag(bool applet) {
    if (const auto window = GetViewController()) window->setAppletFlag(applet);
}

// The password-manager secret is set first. The clipboard is then built with the agent's
// copy-paste capability from this login, and SessionStartup runs with the login result. The audio
// restart callback holds the viewer weakly, so it does nothing once the viewer or its audio
// session is gone.
void Viewer::HandleLoginSucceeded(const std::shared_ptr<VuConnection>& connection, LoginResult result) {
    connection->setPasswordManagerSecret(result.capabilities.passwordManagerSecret);
    auto clipboard = ConnectionFeatures::makeClipboard(
        shared_from_this(), connection,
        {.localClipboard = services_.localClipboard,
         .presenter = services_.clipboardCopyPresenter,
         .agentSupportsCopyPaste = result.capabilities.agentSupportsCopyPaste});
    sessionFeatures_.update([&](ConnectionFeatures& features) {
        features.clipboard = std::move(clipboard.manager);
        features.clipboardPackets = std::move(clipboard.packets);
    });
    SessionStartup::Settings settings;
    settings.launchFlavour = communicationManager_->SessionType();
    settings.viewerVersion = noxa::Bundle::appVersion();
    settings.restartRemoteAudio = [weak = weak_from_this()](const std::shared_ptr<VuConnection>&) {
        if (const auto self = weak.lock(); const auto audio = self ? self->remoteAudioSession() : nullptr) {
            audio->restartIfActive();
        }
    };
    // The startup object lives only for this call; run gets the connection and takes the login
    // result by move.
    SessionStartup(weak_from_this(), sessionData_, std::move(settings)).run(connection, std::move(result));
}

void Viewer::ClearConnectionRTTValues() {
    if (const auto window = GetViewController()) window->ClearConnectionRTTValues();
}

std::shared_ptr<SessionEventSink> Viewer::makeSessionEventsDispatcher(const std::string& userName,
                                                                      const std::string& requestID,
                                                                      const std::string& loginKey) {
    const auto window = GetViewController();
    auto dispatcher = window ? window->makeSessionEventsDispatcher(userName, requestID, loginKey) : nullptr;
    // Stored even when it is null (no window), so later session events then go nowhere.
    sessionEvents_.set(dispatcher);
    return dispatcher;
}

// A time-out from the launch starts the timer at once. Otherwise the user may change the time-out,
// and a stored preference is applied when there is one. For example, a stored "30" gives a
// time-out of 30 and an auto-pause of 120, while "10" gives 60. With nothing stored, no timer
// starts.
void Viewer::HandleConnectionEstablished() {
    const auto window = GetViewController();
    if (window) window->initViewer();
    ServerSessionData& session = *sessionData_;
    if (session.inactivity()->sessionInactivityTimeout > 0) {
        StartSessionInactivityCheckTimer();
        return;
    }
    const std::string stored = getSettingsWithKey(kInactivityTimeoutPreference);
    const bool haveStored = noxa::hasContent(stored);
    session.updateInactivity([&](InactivitySettings& settings) {
        settings.sessionInactivityTimeoutChangeEnabled = true;
        if (!haveStored) return;
        const int32_t timeout = integerValue(stored);
        settings.sessionInactivityTimeout = timeout;
        settings.sessionInactivityAutoPauseTimeout = autoPauseTimeoutFor(timeout);
    });
    if (!haveStored) return;
    StartSessionInactivityCheckTimer();
}

void Viewer::AddSessionToActiveSessions() {
    if (const auto window = GetViewController()) window->AddSessionToActiveSessions();
}

// At most 15 gives 60, and anything larger gives 120. For example, 15 gives 60 and 600 gives 120.
int32_t Viewer::autoPauseTimeoutFor(int32_t inactivityTimeout) {
    return inactivityTimeout <= kShortInactivityTimeout ? kShortAutoPause : kLongAutoPause;
}

// A P2P connection always gets the fixed P2P limit. A gateway connection gets the default when the
// server sent nothing, and otherwise the number it sent: "5000000" gives 5000000. Text that does
// not parse gives 0.
uint64_t Viewer::maxBandwidthFor(bool isP2P, const OptionalText& perConnGWBandwidth) {
    if (isP2P) return kP2PMaxBandwidth;
    if (isBlank(perConnGWBandwidth)) return kGatewayDefaultMaxBandwidth;
    return noxa::scanInteger<uint64_t>(*perConnGWBandwidth).value_or(0);
}

// Both forms are rebuilt from the launch values stored earlier, so a retry repeats the original
// lookup.
void Viewer::RetryConnection() {
    if (usesLinkLookup(communicationManager_->SessionType())) {
        callGetServerById();
    } else {
        callGetServerByIdNoxa();
    }
}

// MARK: - Forwarded to the session window

void Viewer::StopFTPThread() {
    if (const auto window = GetViewController()) window->StopFTPThread();
}

void Viewer::StopVideoRecording() {
    if (const auto window = GetViewController()) window->StopVideoRecording();
}

void Viewer::SaveWindowParametersOnIni() {
    if (const auto window = GetViewController()) window->SaveWindowParametersOnIni();
}

void Viewer::RemoveTemporaryFiles() {
    if (const auto window = GetViewController()) window->RemoveTemporaryFiles();
}

// Tunnel rules are kept through settings_, like the other preferences below.
std::optional<std::string> Viewer::readTunelSettingsFromSettings() { return settings_.readTunnels(); }

void Viewer::saveTunelInSettings(const std::string& text) { settings_.saveTunnels(text); }

// MARK: - The window-facing hub

namespace {

// The remote platform whose input needs no administrator rights.
constexpr int64_t kMacPlatform = 1;

}  // namespace

void Viewer::registerMouseFeedback(PacketRegistry& registry) {
    // Keeps what the registration returns for the current connection.
    mouseFeedback_.set(ConnectionFeatures::registerMouseFeedback(weak_from_this(), registry));
}

bool Viewer::GetRemoteCursorStatus() {
    const auto window = GetViewController();
    return window && window->GetRemoteCursorStatus();
}

// A cursor with an image updates the shape first, then the position; its pixels are moved to the
// window.
void Viewer::ProcessMouseFeedback(uint32_t, noxa::ByteView data) {
    // The parser logs why it refused a packet.
    auto cursor = parseRemoteCursor(data);
    if (!cursor) return;
    const auto window = GetViewController();
    if (!window) return;
    if (auto& image = cursor->image) {
        window->HandleMouseImage(std::move(image->pixels), image->width, image->height, image->hotspotX,
                                 image->hotspotY);
    }
    window->HandleMouseMoved(static_cast<double>(cursor->x), static_cast<double>(cursor->y));
}

// Only standalone and reserved launches are restricted. They may send keys when the agent is on
// kMacPlatform or asked for privileges. For example, a standalone launch to another platform
// without privileges gets false.
bool Viewer::canSendKeyboardEvent(int64_t flavour, int64_t platform, bool requestedPrivileges) {
    if (flavour != CommunicationManager::kStandalone && flavour != CommunicationManager::kReserved) return true;
    return platform == kMacPlatform || requestedPrivileges;
}

// Listed session types may always send mouse orders; the others need the same platform or
// privilege condition as keys.
bool Viewer::canSendMouseOrder(int64_t flavour, int64_t platform, bool requestedPrivileges) {
    if (CommunicationManager::isListedSession(flavour)) return true;
    return platform == kMacPlatform || requestedPrivileges;
}

bool Viewer::canSendKeyboardEvent() const {
    const auto agent = sessionData_->agent();
    // The agent's reported sessionType is the platform value the check compares against
    // kMacPlatform.
    return canSendKeyboardEvent(communicationManager_->SessionType(), agent->sessionType, agent->RequestedPrivileges);
}

void Viewer::didKeyboardControlModeChanged(int32_t mode) {
    if (const auto window = GetViewController()) window->handleControlModeChanged(mode);
    // The mode is saved as decimal text even when there is no window to tell.
    saveSettingsWithKey(ConfigFileModel::kControlMode, std::to_string(mode));
}

void Viewer::hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t value) {
    const auto connection = vuConnection();
    // A key event is dropped when there is no connection or the launch may not send keys; the two
    // overloads below follow the same rule.
    if (connection && canSendKeyboardEvent()) connection->AddKeybEvent(command, value);
}

void Viewer::hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t type, uint32_t data) {
    const auto connection = vuConnection();
    if (connection && canSendKeyboardEvent()) connection->AddKeybEvent(command, type, data);
}

void Viewer::didCapslockStatusChange(uint32_t state) {
    const auto connection = vuConnection();
    if (connection && canSendKeyboardEvent()) connection->keyBoardCaps(state);
}

void Viewer::didStartKeyboardControlFailed() {
    if (const auto window = GetViewController()) window->showRequireAccessibilityForControlMode();
}

noxa::Bytes Viewer::systemCommandRecordEx(uint32_t code, const std::string& text, bool forceClose) {
    return SystemCommandRecord::extended(code, text, forceClose);
}

void Viewer::SendSystemCommandEx(uint32_t code, const std::string& text, bool forceClose) {
    noxa::Bytes record = systemCommandRecordEx(code, text, forceClose);
    // The logged size subtracts the extended header, so it shows only the command data.
    log::info("Viewer::SendSystemCommandEx - Sending remote system command 0x{:08x} | CommandDataSize: {} bytes",
              code, record.size() - SystemCommandRecord::kExtendedHeaderSize);
    const auto connection = vuConnection_.get();
    // Without a connection the record is built and logged but not sent.
    if (connection) connection->sendPacketWithType(kSystemCommandPacket, std::move(record));
}

void Viewer::didProviderStatusChanged(bool active) {
    if (const auto window = GetViewController()) window->didProviderStatusChanged(active);
}

void Viewer::HandleRemotePrintingStatusChanged(bool on) {
    // When the agent lacks remote printing, nothing is sent and no event is added.
    if (!sessionData_->agent()->SupportsRemotePrinting) return;
    SendSystemCommandEx(on ? kSystemCommandPrintingOn : kSystemCommandPrintingOff, "", false);
    addSessionEvent(on ? kRemotePrintingOnEvent : kRemotePrintingOffEvent);
}

// An empty or missing name returns false and sends nothing. True means the name passed this check;
// it does not mean a connection took the command.
bool Viewer::SendAddToMyPCsRequest(const std::optional<std::string>& name, int32_t groupId) {
    log::info("Viewer::SendAddToMyPCsRequest - Called...");
    if (!name || name->empty()) {
        log::info("Viewer::SendAddToMyPCsRequest - Invalid name...");
        return false;
    }
    // The agent reads the name out of an XML text: markup in it must stay
    // text.
    const std::string data = "<COMPUTERNAME>" + noxa::xmlSimpleEscape(*name) + "</COMPUTERNAME><COMPUTERGROUPID>" +
                             std::to_string(groupId) + "</COMPUTERGROUPID>";
    log::info("Viewer::SendAddToMyPCsRequest - Sending ExecuteSysCmdEx SYS_INSTALLMIVOSERVICE...");
    log::info("Viewer::SendAddToMyPCsRequest - Data - {}", data);
    SendSystemCommandEx(kSystemCommandAddToMyPCs, data, false);
    return true;
}

std::string Viewer::serverUID() const { return sessionData_->launch()->serverUID.value_or(""); }

// The settings helpers below only forward to settings_, which was given the server UID getter at
// construction.
void Viewer::saveSettingsWithKey(const std::string& key, const std::string& value) { settings_.save(key, value); }
std::string Viewer::getSettingsWithKey(const std::string& key) { return settings_.get(key); }
int32_t Viewer::readColorModeFromSettings() { return settings_.readColorMode(); }
void Viewer::saveColorModeInSettings(int32_t mode) { settings_.saveColorMode(mode); }
int64_t Viewer::readSizeFromSettings() { return settings_.readSize(); }
void Viewer::saveSizeInSettings(int64_t size) { settings_.saveSize(size); }
int64_t Viewer::readClipboardStatus() { return settings_.readClipboardStatus(); }
void Viewer::saveClipboardStatus(int64_t status) { settings_.saveClipboardStatus(status); }
void Viewer::saveClearClipboardOnEndMode(int64_t mode) { settings_.saveClearClipboardOnEndMode(mode); }
void Viewer::saveStartSessionTabInSettings(int64_t tab) { settings_.saveStartSessionTab(tab); }
void Viewer::saveDefaultClipboardStatus(int64_t status) { settings_.saveDefaultClipboardStatus(status); }
bool Viewer::readPreferencesWithMainMenuItemType(int64_t type) { return settings_.readMainMenuPreference(type); }
void Viewer::togglePreferencesWithMainMenuItemType(int64_t type) { settings_.toggleMainMenuPreference(type); }

// Only 5 to 60 minutes turns the check on, stored in seconds. For example, 10 gives 600, while 4
// or 61 stores 0 and stops the timer.
void Viewer::handleSessionInactivityTimeoutChange(int64_t minutes) {
    log::info("Inactivity Timeout - {}", minutes);
    const bool on = minutes >= 5 && minutes <= 60;
    sessionData_->updateInactivity([&](InactivitySettings& settings) {
        settings.sessionInactivityTimeout = on ? static_cast<int32_t>(minutes * 60) : 0;
    });
    if (on) {
        StartSessionInactivityCheckTimer();
    } else {
        StopSessionInactivityCheckTimer();
    }
}

// The value is stored in seconds, the same unit HandleConnectionEstablished reads back.
void Viewer::saveInactivityTimeoutAsDefault() {
    const int32_t seconds = sessionData_->inactivity()->sessionInactivityTimeout;
    saveSettingsWithKey(kInactivityTimeoutPreference, std::to_string(seconds));
}

void Viewer::StartSessionInactivityCheckTimer() {
    // The callback holds the viewer weakly, so a pending check does nothing after the viewer is
    // gone.
    inactivity_.start([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->CheckSessionTimeoutStatus();
    });
}

void Viewer::StopSessionInactivityCheckTimer() { inactivity_.stop(); }

// Resets the idle time that CheckSessionTimeoutStatus compares with the timeout.
void Viewer::UpdateLastActivityTime() { inactivity_.activity(); }

// With a time-out of 600, an idle time of 300 or of exactly 600 restarts the timer, while 601
// shows the warning. A time-out below 1 stops the checks. After a warning the timer is not
// restarted here, and the idle event is added only while a connection exists.
void Viewer::CheckSessionTimeoutStatus() {
    log::info("Viewer::CheckSessionTimeoutStatus - Called...");
    const int32_t timeout = sessionData_->inactivity()->sessionInactivityTimeout;
    if (timeout < 1) return;
    const int64_t elapsed = inactivity_.idleSeconds();
    log::info("Viewer::CheckSessionTimeoutStatus - TimePassed - {} SessionInactivityTimeout - {}", elapsed, timeout);
    if (timeout >= elapsed) {
        StartSessionInactivityCheckTimer();
        return;
    }
    const auto window = GetViewController();
    if (!window) return;
    log::info("Viewer::CheckSessionTimeoutStatus - Notifying user...");
    window->ShowSessionInactivityWarning();
    if (vuConnection_.get()) addSessionEvent(SessionEventCodes::MIVO_EVENT_SESSION_IDLE_TIMEOUT_REACHED);
}

}  // namespace viewer
