/*
 * Carries one session's traffic over its socket. Raw frames are deciphered and split into packets
 * by the decoder. While logging in, each packet goes to the login handler; in the session, packets
 * are routed by type to the screen, file transfer, chat, monitors, system information, tunnel,
 * audio, VoIP, video chat and keep-alive receivers, most of them through the named queues in
 * queues_. Every outgoing packet goes through sendPacketWithType to the encoder. Receivers that
 * can change at run time are held through plug and plugged. CloseSocketConnection ends the login
 * and drops the socket after a delay, and FlushConnectionData stops each feature and the codec.
 */
#include "viewer/transport/VuConnection.h"

#include "noxautils/ByteOrder.h"
#include "noxautils/logger/Log.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"

namespace viewer {

using noxa::ByteView;
using noxa::Bytes;
namespace log = noxa::log;

namespace {

// Session events of this class.
constexpr uint32_t kEventRemoteDesktopResumed = 300;
constexpr uint32_t kEventRemoteDesktopSuspended = 301;
constexpr uint32_t kEventRecordingStopped = 311;
constexpr uint32_t kEventImageFormatChange = 5120;
constexpr uint32_t kEventProviderLoaded = 6480;
constexpr uint32_t kEventProviderUnloaded = 6481;

// The status word a system command result carries on success; any other value is logged as a
// failure.
constexpr uint32_t kSystemCommandSuccess = 1;

// Random characters on each side of a chat text in markers.
constexpr size_t kChatMarkerLength = 64;

// Who handles a session packet type.
enum class Route {
    Image,
    Control,
    FileTransfer,
    SystemCommandResult,
    Clipboard,
    Ignored,
    MonitorsData,
    TerminalSession,
    SharingScreenStop,
    CaptureStatus,
    MonitorAck,
    Chat,
    MouseFeedback,
    SystemInfo,
    Tunnel,
    SystemShell,
    Voip,
    MonitorPreview,
    Registry,
    ProviderStatus,
    VideoChat,
    RemoteAudio,
    ImageCacheReply,
    KeepAlive,
    Invalid,
};

// The ranges are inclusive and are checked in order, so the first match wins. For example, type 4
// and type 7 both route to FileTransfer, while the keep-alive constant is tested last and only
// reaches KeepAlive when no earlier range already claims that value.
Route routeOf(uint32_t type) {
    const auto in = [type](uint32_t low, uint32_t high) { return type >= low && type <= high; };
    if (type == 1) return Route::Image;
    if (type == 2) return Route::Control;
    if (in(4, 7) || in(16, 18) || in(32, 34) || type == 321) return Route::FileTransfer;
    if (type == 8) return Route::SystemCommandResult;
    if (type == 9 || type == 336 || type == 337 || type == 340) return Route::Clipboard;
    if (type == 81 || type == 82 || type == 84 || type == 85 || type == 106) return Route::Ignored;
    if (type == 83) return Route::MonitorsData;
    if (in(88, 91)) return Route::TerminalSession;
    if (type == 93) return Route::SharingScreenStop;
    if (type == 94) return Route::CaptureStatus;
    if (type == 95) return Route::MonitorAck;
    if (in(96, 103) || type == 105) return Route::Chat;
    if (in(112, 114)) return Route::MouseFeedback;
    if (in(146, 148) || type == 150) return Route::SystemInfo;
    if (in(256, 260)) return Route::Tunnel;
    if (type == 272 || type == 274 || type == 276) return Route::SystemShell;
    if (in(288, 291)) return Route::Voip;
    if (type == 305 || type == 306) return Route::MonitorPreview;
    if (in(352, 354)) return Route::Registry;
    if (type == 368) return Route::ProviderStatus;
    if (in(384, 393) || type == 400 || type == 401) return Route::VideoChat;
    if (in(512, 514)) return Route::RemoteAudio;
    if (type == 0x20000002) return Route::ImageCacheReply;
    if (type == VuConnection::kKeepAlivePacket) return Route::KeepAlive;
    return Route::Invalid;
}

}  // namespace

// Members are initialised in declaration order, so frameSink has to be declared before
// packetEncoder, which is handed that sink. The encoder and decoder are both bound to the main
// queue.
VuConnection::Codec::Codec(const std::shared_ptr<platform::TcpSocket>& socket, uint64_t maxBandwidth,
                           std::weak_ptr<GatewayLink> gateway)
    : frameSink(socket, std::move(gateway)),
      packetEncoder(VuPacketEncoder::initWithSocket(frameSink, maxBandwidth, platform::MainQueue::shared())),
      packetDecoder(VuPacketDecoder::init(platform::MainQueue::shared())) {}

// codec_ reads socket_, not the parameter that was moved from, so socket_ has to be declared
// before codec_. codec_ also reads the gateway from the receivers parameter, which is only valid
// while receivers_ is declared after codec_.
VuConnection::VuConnection(std::shared_ptr<platform::TcpSocket> socket, uint64_t maxBandwidth, bool isP2P,
                           VuConnectionReceivers receivers)
    : socket_(std::move(socket)),
      codec_(std::make_shared<Codec>(socket_, maxBandwidth, receivers.gateway)),
      receivers_(std::move(receivers)),
      isP2PConnection_(isP2P) {}

std::shared_ptr<VuConnection> VuConnection::initWithSocket(std::shared_ptr<platform::TcpSocket> socket,
                                                           uint64_t maxBandwidth, bool isP2P,
                                                           VuConnectionReceivers receivers) {
    // The factories below receive the connection itself, so it is already owned by a shared_ptr
    // when they run; weak_from_this taken inside them is only valid because of this.
    std::shared_ptr<VuConnection> connection(
        new VuConnection(std::move(socket), maxBandwidth, isP2P, std::move(receivers)));
    const VuConnectionReceivers& make = connection->receivers_;
    if (make.makeScreen) connection->ImgDecoder = make.makeScreen(connection);
    if (make.makeVideoChat) {
        std::string logLevel;
        std::string bitRate;
        // Without a live session window, video chat starts with empty log-level and bit-rate
        // settings.
        if (const auto viewer = make.sessionWindow.lock()) {
            logLevel = viewer->getSettingsWithKey("videochat_loglevel");
            bitRate = viewer->getSettingsWithKey("videochat_bitrate");
        }
        connection->videoChat = make.makeVideoChat(connection, logLevel, bitRate);
    }
    // The CPU controller timer starts only after the screen receiver exists, and only when a
    // screen factory was given.
    if (connection->ImgDecoder) connection->ImgDecoder->startCpuControllerTimer();
    if (make.makeMonitorsModel) connection->monitorsModel = make.makeMonitorsModel(connection);
    if (make.makeSystemInfo) connection->systemInfo = make.makeSystemInfo(connection);
    return connection;
}

// Both coders stop first. The codec is then moved into an empty main-queue task, so the codec's
// last reference is released with that task on the main queue and not here.
VuConnection::~VuConnection() {
    codec_->packetEncoder->stop();
    codec_->packetDecoder->stop();
    platform::MainQueue::shared().async([codec = std::move(codec_)] {});
}

// A frame may carry several packets, or none yet: AddStream returns nothing until it has something
// to decipher, and the loop ends when decodePacket cannot take another packet from the remaining
// bytes.
void VuConnection::ProcessRawPacket(Bytes frame) {
    const auto deciphered = codec_->packetDecoder->AddStream(std::move(frame));
    if (!deciphered) return;
    ByteView rest(*deciphered);
    for (;;) {
        // The header size has to be read before decodePacket advances rest, because it is needed
        // afterwards to work out the payload's size.
        const size_t headerSize = static_cast<size_t>(VuPacketDecoder::GetSizeOfHeader(rest));
        const size_t before = rest.size();
        auto packet = codec_->packetDecoder->decodePacket(rest);
        if (!packet) return;
        switch (connectionState_.load()) {
        case kLoginState:
        case kLoginState + 1:  // never set; counts as the login
            deliverLoginPacket(std::move(*packet));
            break;
        case kSessionState: {
            const uint32_t type = packet->type;
            ProcessSessionPacket(type, std::move(packet->data));
            // For example, if decoding consumed 1,032 bytes and the header was 16, then 1,016 are
            // added to the running total. The total is sent as eight bytes: the low 32 bits
            // little-endian, then the high 32 bits.
            if (type == kImagePacket && supportsImageFlowControl_) {
                // The payload as the agent sent it: compressed size, header
                // excluded.
                totalImageBytesReceived += before - rest.size() - headerSize;
                Bytes total(8);
                noxa::storeLE32(total.data(), static_cast<uint32_t>(totalImageBytesReceived));
                noxa::storeLE32(total.data() + 4, static_cast<uint32_t>(totalImageBytesReceived >> 32));
                sendPacketWithType(kImageFlowControlPacket, std::move(total));
            }
            break;
        }
        default:
            break;
        }
    }
}

// Every login packet except the session start is handled inline, on the thread that deciphers the
// frames, so they keep their arrival order.
void VuConnection::deliverLoginPacket(VuPacket packet) {
    const auto login = plugged(login_);
    if (!login) return;
    if (packet.type != PACKET_SESSION_START) {
        login->ProcessLoginPacket(packet.type, packet.data);
        return;
    }
    // The agent enciphers from the frame after this answer on, so its keys
    // go in here, before the next frame is deciphered; the rest of the step
    // may wait for a prompt and runs in the background.
    login->installSessionKeys(packet.data);
    platform::GlobalQueue::async(
        [login, packet = std::move(packet)] { login->ProcessLoginPacket(packet.type, packet.data); });
}

// The bytes are moved into the task, so they live until the handler runs; the handler only sees a
// view of them and must copy anything it keeps.
void VuConnection::deliverOn(platform::SerialQueue& queue, Bytes data, std::function<void(ByteView)> handle) {
    queue.async([data = std::move(data), handle = std::move(handle)] { handle(data); });
}

// The screen is looked up once per packet. Tasks capture that receiver, or the session window
// weakly, so work already queued finishes or drops on its own even after the receivers change.
void VuConnection::ProcessSessionPacket(uint32_t type, Bytes data) {
    const std::weak_ptr<SessionWindowReceiver> viewer = receivers_.sessionWindow;
    const std::weak_ptr<VuConnection> self = weak_from_this();
    const auto screen = plugged(ImgDecoder);
    switch (routeOf(type)) {
    case Route::Image:
        if (screen) {
            deliverOn(queues_.queue, std::move(data),
                      [screen, type](ByteView d) { screen->ProcessImagePacket(type, d); });
        }
        break;
    case Route::Control:
        if (screen) {
            deliverOn(queues_.queueControl, std::move(data),
                      [screen, type](ByteView d) { screen->ProcessControlPacket(type, d); });
        }
        break;
    // Ends the draw loop's stop flag and marks the next image block as the first one before the
    // packet is handed on.
    case Route::SharingScreenStop:
        timeToDie_ = false;
        firstBlock_ = true;
        if (screen) {
            deliverOn(queues_.queue, std::move(data),
                      [screen, type](ByteView d) { screen->ProcessSharingScreenPacket(type, d); });
        }
        break;
    case Route::CaptureStatus:
        if (screen) {
            deliverOn(queues_.queue, std::move(data),
                      [screen, type](ByteView d) { screen->ProcessCaptureStatusPacket(type, d); });
        }
        break;
    // Cache replies, the system command result, clipboard, registry and provider status are
    // handled inline, not through a queue.
    case Route::ImageCacheReply:
        if (screen) screen->processCacheFlushResponse(data);
        break;
    case Route::FileTransfer:
        deliverOn(queues_.ftp_queue, std::move(data), [viewer, type](ByteView d) {
            if (const auto v = viewer.lock()) v->HandleNewFTPPacket(type, d);
        });
        break;
    case Route::SystemCommandResult:
        ProcessSystemCommandResult(data);
        break;
    // A clipboard packet counts as activity for the inactivity check, even when no clipboard
    // manager is present.
    case Route::Clipboard:
        if (const auto v = viewer.lock()) {
            v->UpdateLastActivityTime();
            if (const auto clipboard = v->clipboardManager()) clipboard->ProcessClipboardPacket(type, data);
        }
        break;
    case Route::Ignored:
        break;
    case Route::MonitorsData:
        deliverOn(queues_.monitors_queue, std::move(data), [viewer](ByteView d) {
            if (const auto v = viewer.lock()) v->HandleMonitorsData(d);
        });
        break;
    case Route::MonitorAck:
        if (monitorsModel) {
            deliverOn(queues_.monitors_queue, std::move(data),
                      [monitors = monitorsModel](ByteView d) { monitors->HandleMonitorACK(d); });
        }
        break;
    case Route::MonitorPreview:
        if (monitorsModel) {
            deliverOn(queues_.monitors_queue, std::move(data),
                      [monitors = monitorsModel](ByteView d) { monitors->HandleMonitorPreviewResponse(d); });
        }
        break;
    // Terminal session packets go to the main queue and reach the admin tools only while those are
    // still alive.
    case Route::TerminalSession:
        platform::MainQueue::shared().async([admin = receivers_.adminTools, type, data = std::move(data)] {
            if (const auto a = admin.lock()) a->HandleWTSSessionPacket(type, data);
        });
        break;
    case Route::Chat:
        if (type == 99) log::info("VuConnection::ProcessSessionPacket - Received nickname 3...");
        deliverOn(queues_.chat_queue, std::move(data), [viewer, type](ByteView d) {
            if (const auto v = viewer.lock()) v->HandleNewChatPacket(type, d);
        });
        break;
    // Mouse feedback is dropped when the remote cursor is off at arrival time; the session window
    // is checked again when the task runs.
    case Route::MouseFeedback:
        if (const auto v = viewer.lock(); v && v->GetRemoteCursorStatus()) {
            deliverOn(queues_.mouse_feedback_queue, std::move(data), [viewer, type](ByteView d) {
                if (const auto v = viewer.lock()) v->ProcessMouseFeedback(type, d);
            });
        }
        break;
    case Route::SystemInfo:
        if (systemInfo) {
            deliverOn(queues_.systeminfo_queue, std::move(data),
                      [info = systemInfo, type](ByteView d) { info->ProcessSystemInfoPacket(type, d); });
        }
        break;
    // Tunnel packets share remote_audio_queue with remote audio, and the tunnel server is read
    // when the task runs, so a tunnel set later still gets packets that are already queued.
    case Route::Tunnel:
        deliverOn(queues_.remoteAudioQueue, std::move(data), [self, type](ByteView d) {
            const auto connection = self.lock();
            if (!connection) return;
            if (auto* tunnels = connection->tcpTunel.load()) tunnels->processRemotePacket(type, d);
        });
        break;
    case Route::RemoteAudio:
        deliverOn(queues_.remoteAudioQueue, std::move(data), [self, type](ByteView d) {
            const auto connection = self.lock();
            if (!connection) return;
            if (const auto audio = connection->plugged(connection->remoteAudio)) audio->processRemotePacket(type, d);
        });
        break;
    case Route::SystemShell:
        deliverOn(queues_.system_shell_queue, std::move(data), [admin = receivers_.adminTools, type](ByteView d) {
            if (const auto a = admin.lock()) a->HandleNewSystemShellPacket(type, d);
        });
        break;
    // The VoIP processor is looked up without creating one, so packets that arrive before
    // StartVoIP are dropped, as are packets that arrive once the session window is gone.
    case Route::Voip:
        deliverOn(queues_.voipQueue, std::move(data), [self, viewer, type](ByteView d) {
            const auto connection = self.lock();
            if (!connection || viewer.expired()) return;
            if (const auto voip = connection->voipProcessor(false)) voip->HandleVoipPacket(type, d);
        });
        break;
    case Route::Registry:
        if (const auto admin = receivers_.adminTools.lock()) {
            if (const auto registry = admin->registryModel()) registry->handleRegEditPacket(type, data);
        }
        break;
    case Route::ProviderStatus:
        ProcessProviderStatus(data);
        break;
    case Route::VideoChat:
        deliverOn(queues_.videoChatQueue, std::move(data), [self, type](ByteView d) {
            if (const auto connection = self.lock()) connection->videoChatProcessRemotePacket(type, d);
        });
        break;
    // The keep-alive receiver is read when the task runs, so after StopTimers has cleared it,
    // queued keep-alive packets are dropped.
    case Route::KeepAlive:
        deliverOn(queues_.keep_alive_queue, std::move(data), [self](ByteView d) {
            const auto connection = self.lock();
            if (!connection) return;
            if (const auto keepAlive = connection->plugged(connection->keepAliveThread)) keepAlive->ProcessKeepAlive(d);
        });
        break;
    case Route::Invalid:
        log::warning("VuConnection - Invalid Packet:0x{:08x}", type);
        break;
    }
}

// Results shorter than four bytes carry no status. An eight-byte result holds the status and then
// an error code; any other length holds the status alone, which doubles as the error.
void VuConnection::ProcessSystemCommandResult(ByteView data) {
    if (data.size() < 4) {
        log::warning("VuConnection::ProcessSessionPacket - Remote System Command result of {} bytes has no status; "
                     "ignored",
                     data.size());
        return;
    }
    const uint32_t status = noxa::loadLE32(data.data());
    // For example, eight bytes with status 1 log success, while eight bytes with status 5 log the
    // second word as the error.
    if (data.size() == 8) {
        if (status == kSystemCommandSuccess) {
            log::info("VuConnection::ProcessSessionPacket - Remote System Command Success...");
        } else {
            log::info("VuConnection::ProcessSessionPacket - Remote System Command Failed with error: 0x{:08x}",
                      noxa::loadLE32(data.data() + 4));
        }
    } else if (status == kSystemCommandSuccess) {
        log::info("VuConnection::ProcessSessionPacket - Remote System Command success ...");
    } else {
        log::info("VuConnection::ProcessSessionPacket - Remote System Command failed with error: 0x{:08x} ...", status);
    }
}

// "loaded" is looked for first, and "unloaded" only when it is absent, so a text matching both
// records only the loaded event.
void VuConnection::ProcessProviderStatus(ByteView data) {
    // Windows-1252 text; the tags sought are ASCII.
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    std::string ignored;
    const bool loaded = noxa::VuSimpleXML::FindVariableString(text, "loaded", ignored, "", false);
    if (loaded) {
        addSessionEvent(kEventProviderLoaded, "", 0);
    } else if (noxa::VuSimpleXML::FindVariableString(text, "unloaded", ignored, "", false)) {
        addSessionEvent(kEventProviderUnloaded, "", 0);
    }
    const auto viewer = receivers_.sessionWindow.lock();
    // When the session window is gone, the vault counts as enabled, so only the "loaded" tag
    // decides. The delegate hears the result on the main queue.
    const bool active = loaded && !(viewer && viewer->isVaultDisabled());
    log::info("VuConnection::ProcessSessionPacket - Provider is active: {:d}", active);
    platform::MainQueue::shared().async([delegate = receivers_.delegate, active] {
        if (const auto d = delegate.lock()) d->didProviderStatusChanged(active);
    });
}

// Does nothing when no dispatcher is plugged. Events carry a zero value and the wall-clock time at
// which they are added.
void VuConnection::addSessionEvent(uint32_t event, const std::string& text, int64_t number) {
    if (const auto dispatcher = plugged(sessionEventsDispatcher)) {
        dispatcher->addEvent(event, text, number, 0.0, platform::Clock::shared()->wallNow());
    }
}

// The other overloads copy their bytes into a new buffer and end here; the encoder queues the
// packet rather than writing it at once.
void VuConnection::sendPacketWithType(uint32_t type, Bytes data) {
    codec_->packetEncoder->addBufferForPacket(type, std::move(data));
}

void VuConnection::sendPacketWithType(uint32_t type, const uint8_t* bytes, uint32_t length) {
    sendPacketWithType(type, Bytes(bytes, bytes + length));
}

void VuConnection::sendPacketWithType(uint32_t type, std::string_view text) {
    sendPacketWithType(type, Bytes(text.begin(), text.end()));
}

// Packets from the tunnel server are posted to the main queue and sent only while the connection
// is alive. The rules object is kept as a raw pointer, so it has to outlive the connection.
void VuConnection::enableTcpTunel(NoxaTunelSettingsManager& rules) {
    noxa::NoxaTcpTunelServer& server = rules.server();
    server.setSendBlock([weak = weak_from_this()](uint32_t type, Bytes payload) {
        platform::MainQueue::shared().async([weak, type, payload = std::move(payload)]() mutable {
            if (auto connection = weak.lock()) connection->sendPacketWithType(type, std::move(payload));
        });
    });
    // tunnelRules_ has to be stored before updateTcpTunels runs, since that method reads it and
    // does nothing while it is null.
    tunnelRules_ = &rules;
    setTcpTunel(&server);
    updateTcpTunels();
}

// Reloads the saved rules and restarts listening with their port-forward items; before
// enableTcpTunel, nothing happens.
void VuConnection::updateTcpTunels() {
    NoxaTunelSettingsManager* rules = tunnelRules_.load();
    if (rules == nullptr) return;
    rules->loadSettings();
    const NoxaTunelSettingItems items = rules->portFowardItems();
    rules->server().startListeningForSettings(noxa::NoxaTcpTunelServer::Rules(items.begin(), items.end()));
}

// Each setter swaps its receiver through plug, so packet tasks that fetch it with plugged get
// either the new receiver or none.
void VuConnection::setLoginHandler(std::shared_ptr<LoginHandler> login) { plug(login_, std::move(login)); }

void VuConnection::setKeepAlive(std::shared_ptr<KeepAliveReceiver> keepAlive) {
    plug(keepAliveThread, std::move(keepAlive));
}

void VuConnection::setSessionEventsDispatcher(std::shared_ptr<SessionEventSink> dispatcher) {
    plug(sessionEventsDispatcher, std::move(dispatcher));
}

void VuConnection::setRemoteAudio(std::shared_ptr<RemoteAudioReceiver> audio) { plug(remoteAudio, std::move(audio)); }

void VuConnection::setFlvRecorder(std::shared_ptr<SessionRecorder> recorder) {
    plug(flvRecorder, std::move(recorder));
}

// The processor is created lazily under mutex_, and only when create is true and a factory exists;
// every other caller gets null until then.
std::shared_ptr<VoipCall> VuConnection::voipProcessor(bool create) {
    std::lock_guard lock(mutex_);
    if (!voipProcessor_ && create && receivers_.makeVoipProcessor) voipProcessor_ = receivers_.makeVoipProcessor();
    return voipProcessor_;
}

void VuConnection::StartVoIP() {
    if (const auto voip = voipProcessor(true)) voip->StartVoIP();
}

void VuConnection::StopVoIP() {
    if (const auto voip = voipProcessor(false)) voip->EndVoIP();
}

// Toggles the call: with no processor it creates one and starts it, while a running call is ended
// and a stopped one is started again.
void VuConnection::HandleVoIPAction() {
    const auto voip = voipProcessor(false);
    if (!voip) {
        StartVoIP();
    } else if (voip->VoIPRunning()) {
        voip->EndVoIP();
    } else {
        voip->StartVoIP();
    }
}

void VuConnection::StopVoipEngine() {
    if (const auto voip = voipProcessor(false)) voip->StopVoip();
}

bool VuConnection::voipCallIsRunning() {
    const auto voip = voipProcessor(false);
    return voip && voip->VoIPRunning();
}

bool VuConnection::videoChatIsRunning() { return videoChat && videoChat->isRunning(); }

void VuConnection::videoChatStart() {
    if (videoChat) videoChat->start();
}

void VuConnection::videoChatStop() {
    if (videoChat) videoChat->stop();
}

void VuConnection::videoChatProcessRemotePacket(uint32_t type, ByteView data) {
    if (videoChat) videoChat->processRemotePacket(type, data);
}

// Prompt answers reach the login handler only while one is plugged; otherwise they are dropped.
void VuConnection::HandleMasterPasswordAuthOkClick(std::string password) {
    if (const auto login = plugged(login_)) login->HandleMasterPasswordAuthOkClick(std::move(password));
}

void VuConnection::HandleTFAAuthOkClick(std::string code) {
    if (const auto login = plugged(login_)) login->HandleTFAAuthOkClick(std::move(code));
}

void VuConnection::HandleRemoteAuthOkClick(std::string user, std::string password) {
    if (const auto login = plugged(login_)) login->HandleRemoteAuthOkClick(std::move(user), std::move(password));
}

// The login hears of the cancel before the socket is closed, so a step waiting on the prompt is
// ended first. The remote-account cancel takes this same path.
void VuConnection::HandleMasterPasswordAuthCancelClick() {
    if (const auto login = plugged(login_)) login->HandlePromptCancel();
    CloseSocketConnection();
}

void VuConnection::HandleRemoteAuthCancelClick() { HandleMasterPasswordAuthCancelClick(); }

// The nickname is ignored. The kind is also the packet type. Kinds 96, 99 and 100 are refused;
// text that cannot be encoded as Windows-1252 returns false and sends nothing.
bool VuConnection::SendChatMessage(int32_t kind, const std::string& text, const std::string& /*nickname*/) {
    std::string packet;
    switch (kind) {
    case 96:
    case 99:
    case 100:
        log::warning("VuConnection::SendChatMessage - chat kind {} is sent by the chat", kind);
        return false;
    // For example, the text "hi" becomes 3 + 64 + 4 + 2 + 3 + 64 + 5 = 145 bytes.
    case 97:
    case 98:
    case 102:
    case 104:
    case 105:
        // The second marker ends in "></a>", not "</a>": that is the
        // packet's format.
        packet = "<b>" + noxa::randomStringOfLen(kChatMarkerLength) + "</b>" + text + "<a>" +
                 noxa::randomStringOfLen(kChatMarkerLength) + "></a>";
        break;
    default:
        packet = text;
        break;
    }
    auto bytes = noxa::encodeText(packet, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) return false;
    sendPacketWithType(uint32_t(kind), std::move(*bytes));
    return true;
}

std::string VuConnection::GetLocalMonitorsInfoXML() {
    return monitorsModel ? monitorsModel->GetLocalMonitorsInfoXML() : std::string();
}

std::optional<RemoteConnectionData> VuConnection::GetCurrentConnectionData() {
    const auto gateway = gatewayLink();
    return gateway ? gateway->getCurrentConnectionData() : std::nullopt;
}

// The pause packet and the event are sent only when the desktop was active, so a second suspend
// sends nothing. The stop flag is set and the CPU timer is stopped every time.
void VuConnection::suspendRD() {
    if (isRDActive_) {
        addSessionEvent(kEventRemoteDesktopSuspended, "", 0);
        sendPacketWithType(kRemoteDesktopPausePacket, Bytes());
        log::info("VuConnection::suspendRD - RD was suspended...");
        isRDActive_ = false;
    }
    timeToDie_ = true;
    if (const auto screen = plugged(ImgDecoder)) screen->stopCpuControllerTimer();
}

// Resuming sends the same pause packet type, then records both the resume and the current image
// format. The draw thread is woken before the CPU timer restarts.
void VuConnection::resumeRD() {
    if (!isRDActive_) {
        sendPacketWithType(kRemoteDesktopPausePacket, Bytes());
        addSessionEvent(kEventRemoteDesktopResumed, "", 0);
        addSessionEvent(kEventImageFormatChange, "RESUME", currentImgFormat_);
        isRDActive_ = true;
        log::info("VuConnection::resumeRD - RD was resumed...");
    }
    timeToDie_ = false;
    if (const auto screen = plugged(ImgDecoder)) {
        screen->resumeDrawThread();
        screen->startCpuControllerTimer();
    }
}

// Besides updating the window, each round trip adds to the total and the count that
// logSessionStatistics averages.
void VuConnection::setPingLabel(uint32_t milliseconds) {
    if (const auto viewer = receivers_.sessionWindow.lock()) viewer->HandlePingUpdate(milliseconds);
    totalPing_ += milliseconds;
    ++pingCount_;
}

void VuConnection::HandleConnectionLost() { CloseSocketConnection(); }

// The login is released first, so a prompt wait ends. A connected socket is dropped only after
// kDisconnectDelay, and only if the connection still exists by then; an unconnected one reports
// the end to the session at once.
void VuConnection::CloseSocketConnection() {
    log::info("VuConnection::CloseSocketConnection - Called...");
    releaseLogin();
    if (socket_ && socket_->isConnected()) {
        platform::MainQueue::shared().after(kDisconnectDelay, [self = weak_from_this()] {
            if (const auto connection = self.lock()) connection->disconnectAfterDelay();
        });
    } else if (const auto viewer = receivers_.sessionClose.lock()) {
        viewer->onGatewayConnectionEnded();
    }
}

void VuConnection::releaseLogin() {
    if (const auto login = plugged(login_)) login->connectionClosing();
}

void VuConnection::disconnectAfterDelay() {
    log::info("VuConnection::disconnectAfterDelay - Called...");
    socket_->disconnect();
}

// The order matters: the image cache is disposed while the screen receiver is still plugged,
// because FreeImageArray unplugs it right after. The recording is stopped only when a recorder is
// held, and the window parameters are saved last.
void VuConnection::FlushConnectionData() {
    log::info("VuConnection::FlushConnectionData - Called...");
    releaseLogin();
    const auto viewer = receivers_.sessionClose.lock();
    if (viewer) viewer->StopFTPThread();
    StopTimers();
    if (plugged(flvRecorder)) {
        log::info("VuConnection::FlushConnectionData - Releasing flv Recoder...");
        if (viewer) viewer->StopVideoRecording();
    }
    if (const auto screen = plugged(ImgDecoder)) screen->disposeCache();
    FreeImageArray();
    StopVoipEngine();
    videoChatStop();
    codec_->packetDecoder->stop();
    codec_->packetEncoder->stop();
    if (viewer) {
        viewer->SaveWindowParametersOnIni();
        viewer->RemoveTemporaryFiles();
    }
}

// The receiver is taken out under the lock, and StopKeepAlive is called only once the lock is
// released.
void VuConnection::StopTimers() {
    std::shared_ptr<KeepAliveReceiver> keepAlive;
    {
        std::lock_guard lock(mutex_);
        keepAlive = std::move(keepAliveThread);
        keepAliveThread.reset();
    }
    if (keepAlive) keepAlive->StopKeepAlive();
    if (const auto screen = plugged(ImgDecoder)) screen->stopCpuControllerTimer();
}

void VuConnection::FreeImageArray() {
    // The draw loop stops at its next tick. Work still queued for the
    // decoder holds it, so it can be let go of at once.
    timeToDie_ = true;
    // Unplugging leaves queued tasks holding their own reference to the receiver, and those tasks
    // drop it once they have run.
    plug(ImgDecoder, std::shared_ptr<ScreenReceiver>());
    if (releaseRecorder()) log::info("VuConnection::FreeImageArray - Releasing flv Recoder...");
}

// Taking the recorder out under the lock means only one caller gets it; every later call returns
// false and does nothing.
bool VuConnection::releaseRecorder() {
    std::shared_ptr<SessionRecorder> recorder;
    {
        std::lock_guard lock(mutex_);
        recorder = std::move(flvRecorder);
        flvRecorder.reset();
    }
    if (!recorder) return false;
    recorder->setTimeToDie(true);
    recorder->releaseVideoComponents();
    return true;
}

// The stop-record event is added only when a recorder was actually released.
void VuConnection::releaseVideoComponents() {
    if (!releaseRecorder()) return;
    log::info("VuConnection::releaseVideoComponents - Releasing flv Recoder...");
    if (const auto dispatcher = plugged(sessionEventsDispatcher)) {
        dispatcher->addEvent(kEventRecordingStopped, "", 0, 0.0, platform::Clock::shared()->wallNow());
        log::info("VuConnection::releaseVideoComponents - Added stop record event successfully");
    } else {
        log::error("VuConnection::releaseVideoComponents - Error adding event, event recorder is nil!!");
    }
}

// Session statistics are logged only for the final dispatch.
void VuConnection::DispatchEvents(bool final) {
    if (const auto dispatcher = plugged(sessionEventsDispatcher)) dispatcher->stop(final);
    if (final) logSessionStatistics();
}

void VuConnection::logSessionStatistics() {
    const FeatureBytes sent = codec_->packetEncoder->bytesSent();
    const FeatureBytes received = codec_->packetDecoder->bytesReceived();
    const uint64_t pings = pingCount_;
    // A session that never measured a round trip averages 0.
    const uint64_t averagePing = pings == 0 ? 0 : totalPing_ / pings;
    // The totals add up only the five listed categories.
    constexpr auto total = [](const FeatureBytes& b) {
        return b.chat + b.remoteDesktop + b.systemShell + b.ftp + b.systemInfo;
    };
    constexpr std::string_view kPrefix = "VuConnection::logSessionStatistics - ";
    log::info("{}------------------Farlink Session Statistics------------------", kPrefix);
    log::info("{}Chat Sent - {} bytes", kPrefix, sent.chat);
    log::info("{}Chat Received - {} bytes", kPrefix, received.chat);
    log::info("{}Remote Desktop Sent - {} bytes", kPrefix, sent.remoteDesktop);
    log::info("{}Remote Desktop Received - {} bytes", kPrefix, received.remoteDesktop);
    log::info("{}System Shell Sent - {} bytes", kPrefix, sent.systemShell);
    log::info("{}System Shell Received - {} bytes", kPrefix, received.systemShell);
    log::info("{}File Transfer Sent - {} bytes", kPrefix, sent.ftp);
    log::info("{}File Transfer Receive - {} bytes", kPrefix, received.ftp);
    log::info("{}System Info Sent - {} bytes", kPrefix, sent.systemInfo);
    log::info("{}System Info Received - {} bytes", kPrefix, received.systemInfo);
    log::info("{}Total Sent - {} bytes", kPrefix, total(sent));
    log::info("{}Total Received - {} bytes", kPrefix, total(received));
    log::info("{}Average Ping - {} ms", kPrefix, averagePing);
    log::info("{}-----------------------------------------------------------------", kPrefix);
}

// Delegates to the shared escaping helper, working on its own copy of the text.
std::string VuConnection::xmlSimpleEscape(std::string text) { return noxa::xmlSimpleEscape(text); }

}  // namespace viewer
