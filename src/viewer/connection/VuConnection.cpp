/*
 * Drives one session connection. Incoming bytes are deciphered into frames, split into packets,
 * and sent either to the plugged login handler or, once the session state is reached, through the
 * packet router; a login packet can hold the rest of its frame until the login finishes. Outgoing
 * packets go through the codec's encoder to the socket sink. The login, keep-alive, event
 * dispatcher and image-format requester are plugged in from outside and read back through plugged.
 * Closing, flushing and stopping the timers tear these down in a set order.
 */
#include "viewer/connection/VuConnection.h"

#include <string_view>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/RandomText.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"
#include "viewer/feature/ChatMessageBuilder.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/feature/SystemCommandRecord.h"

namespace viewer {

using noxa::ByteView;
using noxa::Bytes;
namespace log = noxa::log;

namespace {

// An answer with no readable status is logged and dropped.
void logSystemCommandResult(ByteView data) {
    const auto answer = SystemCommandRecord::readAnswer(data);
    if (!answer) {
        log::warning("VuConnection::ProcessSessionPacket - Remote System Command result of {} bytes has no status; "
                     "ignored",
                     data.size());
        return;
    }
    // An answer with a separate error code reports that code; one without it reports the status
    // itself.
    if (answer->errorCode) {
        if (answer->success()) {
            log::info("VuConnection::ProcessSessionPacket - Remote System Command Success...");
        } else {
            log::info("VuConnection::ProcessSessionPacket - Remote System Command Failed with error: 0x{:08x}",
                      *answer->errorCode);
        }
    } else if (answer->success()) {
        log::info("VuConnection::ProcessSessionPacket - Remote System Command success ...");
    } else {
        log::info("VuConnection::ProcessSessionPacket - Remote System Command failed with error: 0x{:08x} ...",
                  answer->status);
    }
}

}  // namespace

class VuConnection::OwnPackets final : public PacketReceiver {
public:
    explicit OwnPackets(VuConnection& connection) : connection_(connection) {}

    // System command results are handled on the receiving thread, and keep-alive answers on the
    // keep-alive queue.
    static inline const std::vector<PacketRoute> kRoutes = {
        {kSystemCommandResultPacket, kSystemCommandResultPacket, PacketQueue::Receiving},
        {kKeepAlivePacket, kKeepAlivePacket, PacketQueue::KeepAlive},
    };

    // Runs on the network thread or the keep-alive queue, both of which the
    // connection outlives: it drains its queues before it goes.
    void receivePacket(uint32_t type, ByteView data) override {
        if (type == kSystemCommandResultPacket) {
            logSystemCommandResult(data);
        } else if (const auto keepAlive = connection_.plugged(connection_.keepAliveThread)) {
            keepAlive->ProcessKeepAlive(data);
        }
    }

private:
    // A plain reference: the connection owns this object through ownPackets_.
    VuConnection& connection_;
};

// The encoder writes through frameSink, so the Codec keeps both together; encoder and decoder are
// both built with the main queue.
VuConnection::Codec::Codec(const std::shared_ptr<platform::TcpSocket>& socket, uint64_t maxBandwidth,
                           std::weak_ptr<GatewayLink> gateway)
    : frameSink(socket, std::move(gateway)),
      packetEncoder(VuPacketEncoder::initWithSocket(frameSink, maxBandwidth, platform::MainQueue::shared())),
      packetDecoder(VuPacketDecoder::init(platform::MainQueue::shared())) {}

VuConnection::VuConnection(std::shared_ptr<platform::TcpSocket> socket, uint64_t maxBandwidth, bool isP2P,
                           VuConnectionReceivers receivers)
    : socket_(std::move(socket)),
      codec_(std::make_shared<Codec>(socket_, maxBandwidth, receivers.gateway)),
      receivers_(std::move(receivers)),
      isP2PConnection_(isP2P) {}

// The connection is built first, so its shared pointer exists before OwnPackets, the routes and
// ControlRecords need it.
std::shared_ptr<VuConnection> VuConnection::initWithSocket(std::shared_ptr<platform::TcpSocket> socket,
                                                           uint64_t maxBandwidth, bool isP2P,
                                                           VuConnectionReceivers receivers) {
    std::shared_ptr<VuConnection> connection(
        new VuConnection(std::move(socket), maxBandwidth, isP2P, std::move(receivers)));
    // The router keeps only a weak reference, so ownPackets_ is what keeps this receiver alive.
    connection->ownPackets_ = std::make_shared<OwnPackets>(*connection);
    connection->registerPackets("connection", OwnPackets::kRoutes, connection->ownPackets_);
    // An empty receiver makes these rows ignored: their types are consumed without a call.
    connection->registerPackets("ignored", kIgnoredRoutes, {});
    connection->controlRecords_ = std::make_unique<ControlRecords>(connection);
    return connection;
}

// The codec's stages are stopped here, and the connection's last reference to the Codec is
// released on the main queue, after the tasks already queued there.
VuConnection::~VuConnection() {
    codec_->packetEncoder->stop();
    codec_->packetDecoder->stop();
    platform::MainQueue::shared().async([codec = std::move(codec_)] {});
}

FrameFlow VuConnection::ProcessRawPacket(Bytes frame, std::weak_ptr<FrameSource> source) {
    // Until a whole frame is deciphered nothing is returned, and reading simply goes on.
    auto deciphered = codec_->packetDecoder->AddStream(std::move(frame));
    if (!deciphered) return FrameFlow::ReadOn;
    // The frame and an offset are kept so that a held frame resumes where it stopped.
    frame_ = std::move(*deciphered);
    frameOffset_ = 0;
    frameSource_ = std::move(source);
    return routeFramePackets();
}

FrameFlow VuConnection::ProcessHeldPackets() {
    // Runs once the login has called its handled callback; the routing loop then resumes at
    // frameOffset_.
    if (const auto login = plugged(login_)) login->loginPacketDone();
    return routeFramePackets();
}

FrameFlow VuConnection::routeFramePackets() {
    for (;;) {
        ByteView rest = ByteView(frame_).subspan(frameOffset_);
        const size_t headerSize = static_cast<size_t>(VuPacketDecoder::GetSizeOfHeader(rest));
        const size_t before = rest.size();
        // decodePacket moves rest past what it consumed, and the offset advances by the same
        // count.
        auto packet = codec_->packetDecoder->decodePacket(rest);
        frameOffset_ += before - rest.size();
        if (!packet) break;
        switch (connectionState_.load()) {
        case kLoginState:
        case kLoginState + 1:  // never set; counts as the login
            // Hold leaves the unread packets in frame_ until ProcessHeldPackets. Without a login
            // the packet is dropped and the loop goes on.
            if (deliverLoginPacket(std::move(*packet))) return FrameFlow::Hold;
            break;
        case kSessionState: {
            const uint32_t type = packet->type;
            if (type == kChatNicknamePacket) log::info("VuConnection::ProcessSessionPacket - Received nickname 3...");
            if (!router_.route(type, std::move(packet->data))) {
                log::warning("VuConnection - Invalid Packet:0x{:08x}", type);
            }
            // The running total of image payload bytes goes back as 8 little-endian bytes, low
            // half first. A total of 0x1_0000_0010 is sent as 10 00 00 00 01 00 00 00.
            if (type == kImagePacket && supportsImageFlowControl_) {
                // The payload as the agent sent it: compressed size, header
                // excluded.
                totalImageBytesReceived_ += before - rest.size() - headerSize;
                Bytes total(8);
                noxa::storeLE32(total.data(), static_cast<uint32_t>(totalImageBytesReceived_));
                noxa::storeLE32(total.data() + 4, static_cast<uint32_t>(totalImageBytesReceived_ >> 32));
                sendPacketWithType(kImageFlowControlPacket, std::move(total));
            }
            break;
        }
        default:
            break;
        }
    }
    // The frame is finished, so the next one starts at offset 0.
    frame_.clear();
    frameOffset_ = 0;
    return FrameFlow::ReadOn;
}

bool VuConnection::deliverLoginPacket(VuPacket packet) {
    // The remote user's nickname may come while the login still runs: the
    // chat hears of it as it would in the session.
    if (packet.type == kChatNicknamePacket) router_.route(packet.type, packet.data);
    const auto login = plugged(login_);
    if (!login) return false;
    // The callback holds the frame source weakly; a source that has gone is not resumed.
    login->ProcessLoginPacket(packet.type, packet.data, [source = frameSource_] {
        if (const auto held = source.lock()) held->resumeFrames();
    });
    return true;
}

bool VuConnection::addSessionEvent(uint32_t event, const std::string& text, int64_t number) {
    const auto dispatcher = plugged(sessionEventsDispatcher);
    if (!dispatcher) return false;
    // Events carry the wall-clock time, not the steady clock.
    dispatcher->addEvent(event, text, number, 0.0, platform::Clock::shared()->wallNow());
    return true;
}

void VuConnection::sendPacketWithType(uint32_t type, Bytes data) {
    codec_->packetEncoder->addBufferForPacket(type, std::move(data));
}

void VuConnection::setLoginHandler(std::shared_ptr<LoginHandler> login) { plug(login_, std::move(login)); }

void VuConnection::setKeepAlive(std::shared_ptr<KeepAliveReceiver> keepAlive) {
    plug(keepAliveThread, std::move(keepAlive));
}

void VuConnection::setSessionEventsDispatcher(std::shared_ptr<SessionEventSink> dispatcher) {
    plug(sessionEventsDispatcher, std::move(dispatcher));
}

void VuConnection::HandleMasterPasswordAuthOkClick(std::string password) {
    if (const auto login = plugged(login_)) login->HandleMasterPasswordAuthOkClick(std::move(password));
}

void VuConnection::HandleTFAAuthOkClick(std::string code) {
    if (const auto login = plugged(login_)) login->HandleTFAAuthOkClick(std::move(code));
}

void VuConnection::HandleRemoteAuthOkClick(std::string user, std::string password) {
    if (const auto login = plugged(login_)) login->HandleRemoteAuthOkClick(std::move(user), std::move(password));
}

void VuConnection::HandleMasterPasswordAuthCancelClick() {
    // The login hears of the cancel before the socket closes.
    if (const auto login = plugged(login_)) login->HandlePromptCancel();
    CloseSocketConnection();
}

void VuConnection::HandleRemoteAuthCancelClick() { HandleMasterPasswordAuthCancelClick(); }

void VuConnection::requestNewImageFormat(uint8_t format, const std::string& reason) {
    const auto requester = plugged(imageFormatRequester_);
    if (!requester) return;
    requester->requestNewImageFormat(format);
    // An event is logged only for a non-empty reason, with the format as its number.
    if (noxa::hasContent(reason)) addSessionEvent(SessionEventCodes::IMAGE_FORMAT_CHANGE, reason, format);
}

bool VuConnection::SendChatMessage(int32_t kind, const std::string& text, const std::string& nickname,
                                   const ChatPeerFacts& facts) {
    auto packet = ChatMessageBuilder::build(kind, text, nickname, facts);
    // No packet is sent when the builder produces none.
    if (!packet) return false;
    sendPacketWithType(packet->type, std::move(packet->payload));
    return true;
}

std::optional<RemoteConnectionData> VuConnection::GetCurrentConnectionData() {
    const auto gateway = gatewayLink();
    return gateway ? gateway->getCurrentConnectionData() : std::nullopt;
}

void VuConnection::setPingLabel(uint32_t milliseconds) {
    if (const auto viewer = receivers_.sessionWindow.lock()) viewer->HandlePingUpdate(milliseconds);
    // Totals feed the average ping in the final statistics.
    totalPing_ += milliseconds;
    ++pingCount_;
}

void VuConnection::HandleConnectionLost() { CloseSocketConnection(); }

void VuConnection::CloseSocketConnection() {
    log::info("VuConnection::CloseSocketConnection - Called...");
    // The login is released first, so a login waiting on a prompt gives up.
    releaseLogin();
    if (socket_ && socket_->isConnected()) {
        // A connected socket is disconnected after kDisconnectDelay. The task holds the connection
        // weakly, so nothing happens if it is gone by then; an unconnected socket ends the session
        // at once.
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

void VuConnection::FlushConnectionData() {
    log::info("VuConnection::FlushConnectionData - Called...");
    // Steps run in order: the login gives up, file transfer and timers stop, receivers hear of the
    // flush, the codec stops, then the window saves its parameters and removes its temporary
    // files.
    releaseLogin();
    const auto viewer = receivers_.sessionClose.lock();
    if (viewer) viewer->StopFTPThread();
    StopTimers();
    router_.connectionFlushed();
    codec_->packetDecoder->stop();
    codec_->packetEncoder->stop();
    if (viewer) {
        viewer->SaveWindowParametersOnIni();
        viewer->RemoveTemporaryFiles();
    }
}

void VuConnection::StopTimers() {
    std::shared_ptr<KeepAliveReceiver> keepAlive;
    {
        // The keep-alive is taken under the lock and stopped outside it; the slot is then empty,
        // so a second call stops nothing.
        std::lock_guard lock(mutex_);
        keepAlive = std::move(keepAliveThread);
        keepAliveThread.reset();
    }
    if (keepAlive) keepAlive->StopKeepAlive();
}

void VuConnection::DispatchEvents(bool final) {
    if (const auto dispatcher = plugged(sessionEventsDispatcher)) dispatcher->stop(final);
    // Statistics are logged only for the final dispatch.
    if (final) logSessionStatistics();
}

void VuConnection::logSessionStatistics() {
    const FeatureBytes sent = codec_->packetEncoder->bytesSent();
    const FeatureBytes received = codec_->packetDecoder->bytesReceived();
    const uint64_t pings = pingCount_;
    // A session that never measured a round trip averages 0.
    const uint64_t averagePing = pings == 0 ? 0 : totalPing_ / pings;
    // The counted features in the order of the report, with the word of
    // each one's received line.
    static constexpr struct {
        std::string_view name;
        // A pointer to member picks each feature's counter out of both the sent and received
        // structures.
        uint64_t FeatureBytes::*bytes;
        std::string_view receivedWord;
    } kFeatures[] = {
        {"Chat", &FeatureBytes::chat, "Received"},
        {"Remote Desktop", &FeatureBytes::remoteDesktop, "Received"},
        {"System Shell", &FeatureBytes::systemShell, "Received"},
        {"File Transfer", &FeatureBytes::ftp, "Receive"},
        {"System Info", &FeatureBytes::systemInfo, "Received"},
    };
    constexpr std::string_view kPrefix = "VuConnection::logSessionStatistics - ";
    log::info("{}------------------Farlink Session Statistics------------------", kPrefix);
    uint64_t totalSent = 0;
    uint64_t totalReceived = 0;
    // The totals add up only the five listed features.
    for (const auto& feature : kFeatures) {
        log::info("{}{} Sent - {} bytes", kPrefix, feature.name, sent.*feature.bytes);
        log::info("{}{} {} - {} bytes", kPrefix, feature.name, feature.receivedWord, received.*feature.bytes);
        totalSent += sent.*feature.bytes;
        totalReceived += received.*feature.bytes;
    }
    log::info("{}Total Sent - {} bytes", kPrefix, totalSent);
    log::info("{}Total Received - {} bytes", kPrefix, totalReceived);
    log::info("{}Average Ping - {} ms", kPrefix, averagePing);
    log::info("{}-----------------------------------------------------------------", kPrefix);
}

std::string VuConnection::xmlSimpleEscape(std::string text) { return noxa::xmlSimpleEscape(text); }

}  // namespace viewer
