/*
 * Builds the feature objects of one session's connection and registers their packet receivers on
 * it by name. make creates the screen, image, monitor, chat, provider-status, system-info,
 * video-chat, admin, voip and audio parts; makeClipboard and registerMouseFeedback add the
 * clipboard and the cursor receivers. The local adapter classes pass packets and queries to the
 * Viewer hub through weak pointers, so they do nothing, or return false or nothing, once the hub
 * is gone. Callbacks given to the features hold the connection weakly for the same reason.
 */
#include "viewer/app/hub/ConnectionFeatures.h"

#include "viewer/admin/RegistryReceiver.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/hub/Viewer.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/session/SessionWindowReceiver.h"

namespace viewer {

namespace {

// What the monitors model asks of the session. Holds the hub weakly: the
// model may outlive it on the monitors queue.
class HubMonitorsOwner final : public MonitorsSession {
public:
    explicit HubMonitorsOwner(std::weak_ptr<Viewer> viewer) : viewer_(std::move(viewer)) {}

    // True only while the hub is alive, has a view controller, and that view reports the remote
    // desktop as active.
    bool isRemoteDesktopActive() override {
        const auto viewer = viewer_.lock();
        const auto window = viewer ? viewer->GetViewController() : nullptr;
        return window && window->isRemoteDesktopActive();
    }
    std::optional<uint8_t> screenImageFormat() override {
        const auto viewer = viewer_.lock();
        return viewer ? viewer->screenImageFormat() : std::nullopt;
    }
    // Sets the reset flag only when the hub and its image flow both still exist.
    void setShouldResetImage() override {
        const auto viewer = viewer_.lock();
        if (!viewer) return;
        if (const auto images = viewer->imageFlow()) images->setShouldResetImage(true);
    }
    void AddRemoteMonitorResolution(int32_t, int32_t) override {
        // The image reset already records every size the remote screen
        // takes; the summary keeps no count of its own for monitors.
    }

private:
    const std::weak_ptr<Viewer> viewer_;
};

// The receiver of the monitors document, which the window reads.
class HubMonitorsDocumentPackets final : public PacketReceiver {
public:
    explicit HubMonitorsDocumentPackets(std::weak_ptr<Viewer> viewer) : viewer_(std::move(viewer)) {}

    // Passes the monitors document to the hub, which parses it for the window.
    void receivePacket(uint32_t, noxa::ByteView data) override {
        if (const auto viewer = viewer_.lock()) viewer->HandleMonitorsData(data);
    }

private:
    const std::weak_ptr<Viewer> viewer_;
};

// The chat packets go to the session window's chat.
class HubChatPackets final : public PacketReceiver {
public:
    explicit HubChatPackets(std::weak_ptr<Viewer> viewer) : viewer_(std::move(viewer)) {}

    void receivePacket(uint32_t type, noxa::ByteView data) override {
        if (const auto viewer = viewer_.lock()) viewer->HandleNewChatPacket(type, data);
    }

private:
    const std::weak_ptr<Viewer> viewer_;
};

// The shared clipboard's packets, on their way to it: the remote
// clipboard counts as activity for the inactivity check.
class HubClipboardActivity final : public PacketReceiver {
public:
    // Packet type 9 is the only type counted as remote activity.
    static constexpr uint32_t kRemoteClipboard = 9;

    HubClipboardActivity(std::weak_ptr<Viewer> viewer, std::shared_ptr<ClipboardManager> clipboard)
        : viewer_(std::move(viewer)), clipboard_(std::move(clipboard)) {}

    // Which packet types are accepted is decided by the clipboard manager.
    bool acceptsPacket(uint32_t type) override { return clipboard_->acceptsPacket(type); }
    void receivePacket(uint32_t type, noxa::ByteView data) override {
        // The activity time is updated before the packet reaches the clipboard.
        if (type == kRemoteClipboard) {
            if (const auto viewer = viewer_.lock()) viewer->UpdateLastActivityTime();
        }
        clipboard_->receivePacket(type, data);
    }
    void connectionFlushed() override { clipboard_->connectionFlushed(); }

private:
    const std::weak_ptr<Viewer> viewer_;
    const std::shared_ptr<ClipboardManager> clipboard_;
};

// The cursor packets' receiver. Holds the hub weakly: the routing table
// outlives neither, and a packet that arrives after the hub is gone is
// dropped.
class HubMouseFeedbackPackets final : public PacketReceiver {
public:
    explicit HubMouseFeedbackPackets(std::weak_ptr<Viewer> viewer) : viewer_(std::move(viewer)) {}

    // Cursor packets are refused while the hub is gone or remote cursor display is off.
    bool acceptsPacket(uint32_t) override {
        const auto viewer = viewer_.lock();
        return viewer && viewer->GetRemoteCursorStatus();
    }

    void receivePacket(uint32_t type, noxa::ByteView data) override {
        if (const auto viewer = viewer_.lock()) viewer->ProcessMouseFeedback(type, data);
    }

private:
    const std::weak_ptr<Viewer> viewer_;
};

}  // namespace

ConnectionFeatures ConnectionFeatures::make(const std::shared_ptr<Viewer>& hub,
                                            const std::shared_ptr<VuConnection>& connection,
                                            std::shared_ptr<LocalScreens> localScreens,
                                            VoipCallMaker makeVoipCall) {
    // A reference into the hub's shared pointer; each lambda below that needs the session data
    // copies it.
    const std::shared_ptr<ServerSessionData>& sessionData = hub->sessionData();
    // The remote screen: its decoder is made on the first image packet.
    auto images = ImageFlow::create(
        connection,
        [weak = std::weak_ptr<VuConnection>(connection)] {
            // Once the connection is gone, the bitmap cache counts as unsupported.
            const auto held = weak.lock();
            return held && held->SupportsBitmapCache();
        },
        ImageFlow::Peers{.window = hub,
                         .processorUse = nullptr,
                         .firstImageStart =
                             [weak = std::weak_ptr<VuConnection>(connection)] {
                                 const auto held = weak.lock();
                                 // Once the connection is gone, there is no first-image time.
                                 return held ? held->firstImageDateTime() : std::nullopt;
                             },
                         .session = sessionData});
    auto screen = ScreenSession::create(*connection, connection, images, hub);
    // The remote monitors: the model asks the agent for image sizes and
    // formats on the connection's behalf; the monitors document reaches it
    // through the window's own route.
    auto monitorsOwner = std::make_shared<HubMonitorsOwner>(hub);
    // The monitors owner holds the hub weakly, so the model may outlive the hub.
    auto monitors = MonitorsModel::initWithConnection(connection, monitorsOwner, std::move(localScreens));
    // The connection asks the monitors model for image formats.
    connection->setImageFormatRequester(monitors);
    connection->registerPackets("monitors", MonitorsReceiver::kRoutes, monitors);
    auto monitorsDocument = std::make_shared<HubMonitorsDocumentPackets>(hub);
    connection->registerPackets("monitorsdocument", SessionWindowRoutes::kMonitorsData, monitorsDocument);
    // The registry tab registers its editor when it opens; until then its
    // packets are dropped.
    connection->registerPackets("registry", RegistryReceiver::kRoutes, {});
    auto chatPackets = std::make_shared<HubChatPackets>(hub);
    connection->registerPackets("chat", SessionWindowRoutes::kChat, chatPackets);
    // The vault check reads the session's permissions on every call. Tunnels are left null here.
    return {.providerStatus = ProviderStatusReceiver::create(
                *connection, connection, hub,
                [session = sessionData] { return session->permissions().isVaultDisabled(); }),
            .tunnels = nullptr,
            .screen = std::move(screen),
            .images = std::move(images),
            .monitors = std::move(monitors),
            .monitorsOwner = std::move(monitorsOwner),
            .monitorsDocument = std::move(monitorsDocument),
            .systemInfo = SystemInfoChannel::create(*connection, connection),
            .videoChat = VideoChat::create(
                *connection, connection,
                [session = sessionData] { return session->launch()->TechName.value_or(""); },
                hub->getSettingsWithKey("videochat_loglevel"), hub->getSettingsWithKey("videochat_bitrate"),
                VideoChatHelperSetup::standard(VuLanguage::GetLanguage())),
            .adminTools = AdminTools::create(
                *connection, connection,
                [session = sessionData, launch = hub->communicationManager()] {
                    // Without a communication manager, the flavour is 0.
                    return ShellWelcomeFacts{.flavour = launch ? launch->SessionType() : 0,
                                             .isQUIL = session->permissions().IsQUIL};
                },
                [](const std::string& key) { return VuLanguage::get(key); },
                [weak = std::weak_ptr<Viewer>(hub)](uint32_t type, noxa::ByteView data) {
                    // Session-list packets reach the hub only while it is alive.
                    if (const auto self = weak.lock()) self->HandleWTSSessionPacket(type, data);
                }),
            .chatPackets = std::move(chatPackets),
            .voip = VoipSession::create(*connection, [make = std::move(makeVoipCall),
                                                      weak = std::weak_ptr<VuConnection>(connection)] {
                // Without a call maker, no voip call is made and the factory returns null.
                return make ? make(weak) : nullptr;
            }),
            .remoteAudio = RemoteAudioSession::create(*connection, connection, &RemoteAudioSession::installedAudio)};
}

ConnectionFeatures::Clipboard ConnectionFeatures::makeClipboard(const std::shared_ptr<Viewer>& hub,
                                                               const std::shared_ptr<VuConnection>& connection,
                                                               ClipboardSetup setup) {
    const std::shared_ptr<ServerSessionData>& sessionData = hub->sessionData();
    // The saved status is used only when it is a valid clipboard status; otherwise both directions
    // are enabled.
    const int64_t savedStatus = hub->readClipboardStatus();
    auto clipboard = ClipboardManager::initWithVuConnection(
        {.connection = connection,
         .clipboard = std::move(setup.localClipboard),
         .fileTransfer = YelmFileTransfer::initWithVuConnection(
             connection, {.isWindowsPeer = [data = sessionData] { return data->agent()->sessionType == 0; },
                          .presenter = std::move(setup.presenter)}),
         .keyEvents =
             [weak = std::weak_ptr<VuConnection>(connection)](uint32_t command, uint32_t type, uint32_t data) {
                 // Key events are dropped once the connection is gone.
                 if (const auto held = weak.lock()) held->AddKeybEvent(command, type, data);
             },
         .agentSupportsCopyPaste = setup.agentSupportsCopyPaste},
        sessionData->agent()->RemoteSupportsClipboardPacketSplit,
        ClipboardManager::isStatus(savedStatus) ? uint64_t(savedStatus) : ClipboardManager::kStatusBoth);
    // The activity wrapper, not the manager, is registered, so every clipboard packet passes
    // through the activity check on its way to the manager.
    auto packets = std::make_shared<HubClipboardActivity>(hub, clipboard);
    connection->registerPackets("clipboard", ClipboardReceiver::kRoutes, packets);
    return {std::move(clipboard), std::move(packets)};
}

// Registers on any packet registry given, not only on a connection, and returns the receiver to
// the caller.
std::shared_ptr<PacketReceiver> ConnectionFeatures::registerMouseFeedback(std::weak_ptr<Viewer> hub,
                                                                          PacketRegistry& registry) {
    auto packets = std::make_shared<HubMouseFeedbackPackets>(std::move(hub));
    registry.registerPackets("mouse_feedback", SessionWindowRoutes::kMouseFeedback, packets);
    return packets;
}

}  // namespace viewer
