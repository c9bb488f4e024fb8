#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "platform/Locked.h"
#include "platform/net/TcpSocket.h"
#include "viewer/codec/VuPacketDecoder.h"
#include "viewer/codec/VuPacketEncoder.h"
#include "viewer/connection/FeatureQueues.h"
#include "viewer/connection/KeepAliveReceiver.h"
#include "viewer/connection/LoginHandler.h"
#include "viewer/connection/PacketRouter.h"
#include "viewer/connection/Percentile.h"
#include "viewer/connection/SocketFrameSink.h"
#include "viewer/feature/ChatMessageBuilder.h"
#include "viewer/feature/ImageFormatRequester.h"
#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/gateway/FrameReceiver.h"
#include "viewer/gateway/GatewayLink.h"
#include "viewer/input/ControlRecords.h"
#include "viewer/session/SessionCloseReceiver.h"
#include "viewer/session/SessionEventSink.h"
#include "viewer/session/SessionWindowReceiver.h"

namespace viewer {

// Where a connection reports what only the session's coordinator and window
// can do. Either may be empty.
struct VuConnectionReceivers {
    // The window's close steps and round-trip times, through `Viewer`.
    std::weak_ptr<SessionCloseReceiver> sessionClose;
    std::weak_ptr<SessionWindowReceiver> sessionWindow;
    // The gateway client that paired the socket.
    std::weak_ptr<GatewayLink> gateway;
};

// One viewer-to-agent session over one connected TCP socket. Every received
// frame passes through `ProcessRawPacket`: during the login its packets go
// to the login handler; in the session state they are routed through the
// session's routing table to the feature that registered their type, on
// that feature's serial queue. Every outgoing packet of every feature goes
// through `sendPacketWithType`.
//
// Features see the connection only as a `PacketSender` and a
// `PacketRegistry`; the login, the keep-alive and the session events are
// plugged in by their owners as the session progresses.
//
// Threads: `ProcessRawPacket` and the packets routed to `Receiving` run on
// the socket's network thread, one frame at a time; routed work on the
// feature queues; sending is safe from any thread. The plugged-in objects
// are guarded by one mutex; flags are atomic. The close path runs on the
// main thread.
class VuConnection : public PacketSender,
                     public PacketRegistry,
                     public FrameReceiver,
                     public std::enable_shared_from_this<VuConnection> {
public:
    // Connection states: the login, then the running session.
    static constexpr uint32_t kLoginState = 1;
    static constexpr uint32_t kSessionState = 3;

    // The packet types the connection itself speaks.
    static constexpr uint32_t PACKET_SESSION_START = 0x80000004;
    static constexpr uint32_t kKeepAlivePacket = 0x81000000;
    static constexpr uint32_t kImageFlowControlPacket = 0x82000003;
    static constexpr uint32_t kImagePacket = 1;
    static constexpr uint32_t kSystemCommandResultPacket = 8;
    static constexpr uint32_t kChatNicknamePacket = 99;
    // Session packets that no feature handles and nobody needs to hear of.
    static inline const std::vector<PacketRoute> kIgnoredRoutes = {
        {81, 82, PacketQueue::Receiving},
        {84, 85, PacketQueue::Receiving},
        {106, 106, PacketQueue::Receiving},
    };

    // Takes over a connected socket: makes the codec and the feature queues
    // and registers the packets the connection handles itself. The creator
    // then registers the session's features and sends the first login
    // packet.
    static std::shared_ptr<VuConnection> initWithSocket(std::shared_ptr<platform::TcpSocket> socket,
                                                         uint64_t maxBandwidth, bool isP2P,
                                                         VuConnectionReceivers receivers);
    ~VuConnection() override;
    VuConnection(const VuConnection&) = delete;
    VuConnection& operator=(const VuConnection&) = delete;

    // FrameReceiver: one received frame (without its length prefix), on the
    // network thread. A login packet holds the stream until the login has
    // handled it; the rest of its frame follows in `ProcessHeldPackets`.
    FrameFlow ProcessRawPacket(noxa::Bytes frame, std::weak_ptr<FrameSource> source) override;
    FrameFlow ProcessHeldPackets() override;

    // PacketSender: queues one packet on the encoder and returns at once.
    using PacketSender::sendPacketWithType;
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override;
    bool isPeer2Peer() const override { return isP2PConnection_; }
    bool addSessionEvent(uint32_t event, const std::string& text, int64_t number) override;

    // PacketRegistry: the session's routing table.
    void registerPackets(const std::string& feature, const std::vector<PacketRoute>& routes,
                         std::weak_ptr<PacketReceiver> receiver) override {
        router_.registerPackets(feature, routes, std::move(receiver));
    }
    const PacketRouter& router() const { return router_; }

    // Where the session's later stages plug in.
    void setLoginHandler(std::shared_ptr<LoginHandler> login);
    void setKeepAlive(std::shared_ptr<KeepAliveReceiver> keepAlive);
    void setSessionEventsDispatcher(std::shared_ptr<SessionEventSink> dispatcher);

    // The session-window prompts of the secondary authentication answer the
    // login through these, on the main queue. Both cancels end the session
    // as closed by the technician.
    void HandleMasterPasswordAuthOkClick(std::string password);
    void HandleTFAAuthOkClick(std::string code);
    void HandleRemoteAuthOkClick(std::string user, std::string password);
    void HandleMasterPasswordAuthCancelClick();
    void HandleRemoteAuthCancelClick();

    // One chat packet of `kind`, built by `ChatMessageBuilder` for an agent
    // of `facts` and sent. False, with nothing sent, when Windows-1252
    // cannot carry a text that travels in it.
    bool SendChatMessage(int32_t kind, const std::string& text, const std::string& nickname,
                         const ChatPeerFacts& facts = {});

    // Who sends the session's image format requests (its monitors model);
    // none until the session's owner sets it.
    void setImageFormatRequester(std::shared_ptr<ImageFormatRequester> requester) {
        plug(imageFormatRequester_, std::move(requester));
    }
    // Asks the agent for images in `format`; a reason with content is also
    // recorded as an image-format session event. Nothing without a
    // requester.
    void requestNewImageFormat(uint8_t format, const std::string& reason);

    // The mouse and keyboard records for the remote computer (packet 2),
    // numbered by this connection's send counter; see `ControlRecords`.
    void SendMouseOrder(uint32_t order, double x, double y, uint32_t data) {
        controlRecords_->SendMouseOrder(order, x, y, data);
    }
    void AddKeybEvent(uint32_t command, uint32_t value) { controlRecords_->AddKeybEvent(command, value); }
    void AddKeybEvent(uint32_t command, uint32_t type, uint32_t data) {
        controlRecords_->AddKeybEvent(command, type, data);
    }
    void keyBoardCaps(uint32_t state) { controlRecords_->keyBoardCaps(state); }
    void BlockRemoteInput(bool block) { controlRecords_->BlockRemoteInput(block); }

    // The connection candidate in use; nothing without a gateway client or
    // candidates.
    std::optional<RemoteConnectionData> GetCurrentConnectionData();
    // The gateway client that paired the socket; none when gone.
    std::shared_ptr<GatewayLink> gatewayLink() const { return receivers_.gateway.lock(); }
    std::shared_ptr<SessionEventSink> sessionEvents() { return plugged(sessionEventsDispatcher); }
    // The key the agent gave in its session information for sealing
    // injected credentials; nothing when it gave none.
    std::optional<noxa::Bytes> passwordManagerSecret() {
        std::lock_guard lock(mutex_);
        return passwordManagerSecret_;
    }
    void setPasswordManagerSecret(std::optional<noxa::Bytes> key) {
        std::lock_guard lock(mutex_);
        passwordManagerSecret_ = std::move(key);
    }

    // A round-trip time from the keep-alive, in milliseconds.
    void setPingLabel(uint32_t milliseconds);

    // Closing, in two steps: the socket closes half a second after
    // `CloseSocketConnection`; the session window's end handler then calls
    // `FlushConnectionData` and `DispatchEvents`. All on the main thread.
    static constexpr platform::Duration kDisconnectDelay = std::chrono::milliseconds(500);
    // Five keep-alives went unanswered.
    void HandleConnectionLost();
    // Disconnects the socket after the delay; when it is not connected,
    // reports the end to `Viewer` at once.
    void CloseSocketConnection();
    // Stops the keep-alive, tells every registered feature that the session
    // is flushed, and stops the frame codec; queued packets are dropped.
    void FlushConnectionData();
    // Stops the keep-alive.
    void StopTimers();
    // Stops the session events dispatcher; when `final`, logs the
    // statistics.
    void DispatchEvents(bool final);
    // The session's byte counts by feature and its average ping, at info
    // level.
    void logSessionStatistics();

    // Escapes "&", the double quote, "'", ">" and "<" for an XML text.
    static std::string xmlSimpleEscape(std::string text);

    uint32_t ConnectionState() const { return connectionState_; }
    void setConnectionState(uint32_t state) { connectionState_ = state; }
    // Whether the login waits for the remote user (the transport then
    // extends its time-outs).
    bool WaitingForUserInteration() const { return waitingForUserInteraction_; }
    void setWaitingForUserInteration(bool waiting) { waitingForUserInteraction_ = waiting; }
    bool SupportsImageFlowControl() const { return supportsImageFlowControl_; }
    void setSupportsImageFlowControl(bool supported) { supportsImageFlowControl_ = supported; }
    // Whether the agent announced block-cache support at login.
    bool SupportsBitmapCache() const { return supportsBitmapCache_; }
    void setSupportsBitmapCache(bool supported) { supportsBitmapCache_ = supported; }
    // What the agent announced at login of video chat and remote audio.
    bool SupportsVideoChat() const { return supportsVideoChat_; }
    void setSupportsVideoChat(bool supported) { supportsVideoChat_ = supported; }
    bool SupportsRemoteAudio() const { return supportsRemoteAudio_; }
    void setSupportsRemoteAudio(bool supported) { supportsRemoteAudio_ = supported; }
    // The agent lacks the loopback driver through which it captures sound.
    bool MissingAudioCaptureDriver() const { return missingAudioCaptureDriver_; }
    void setMissingAudioCaptureDriver(bool missing) { missingAudioCaptureDriver_ = missing; }
    bool SupportsVoIP() const { return supportsVoIP_; }
    void setSupportsVoIP(bool supported) { supportsVoIP_ = supported; }
    // The agent lists a folder's files and subfolders in one answer.
    bool SupportsEnhancedFileLists() const { return supportsEnhancedFileLists_; }
    void setSupportsEnhancedFileLists(bool supported) { supportsEnhancedFileLists_ = supported; }
    // Whether the technician's screen was shared over this connection,
    // kept for the end of the session.
    bool SharingScreenWasActive() const { return sharingScreenWasActive_; }
    void setSharingScreenWasActive(bool active) { sharingScreenWasActive_ = active; }
    // The stream cipher the login settled on: 1, 2, 3 AES-128, -192, -256;
    // 0 before.
    uint32_t SessionCipher() const { return sessionCipher_; }
    void setSessionCipher(uint32_t cipher) { sessionCipher_ = cipher; }
    // When the agent's ready answer was accepted: the start of the
    // time-to-first-image measurement.
    std::optional<platform::WallTime> firstImageDateTime() const { return firstImageDateTime_.get(); }
    void setFirstImageDateTime(platform::WallTime date) { firstImageDateTime_.set(date); }
    // The sum and count of the keep-alive's round-trip times.
    uint64_t totalPing() const { return totalPing_; }
    uint64_t pingCount() const { return pingCount_; }

    const std::shared_ptr<platform::TcpSocket>& Socket() const { return socket_; }
    VuPacketEncoder& packetEncoder() { return *codec_->packetEncoder; }
    VuPacketDecoder& packetDecoder() { return *codec_->packetDecoder; }
    FeatureQueues& queues() { return queues_; }
    // The session quality calculators.
    Percentile& SessionGlobalIndexPercentileCalc() { return sessionGlobalIndexPercentileCalc_; }
    WeightedAvg& SessionGlobalIndexWeightedAvgCalc() { return sessionGlobalIndexWeightedAvgCalc_; }

private:
    VuConnection(std::shared_ptr<platform::TcpSocket> socket, uint64_t maxBandwidth, bool isP2P,
                 VuConnectionReceivers receivers);

    // The packets the connection handles itself: the keep-alive's answers
    // and the results of remote system commands.
    class OwnPackets;

    // Routes the packets of the current frame from `frameOffset_` on; holds
    // the stream at a packet that the login takes.
    FrameFlow routeFramePackets();
    // True when the login took the packet and the stream waits for it.
    bool deliverLoginPacket(VuPacket packet);
    void disconnectAfterDelay();
    // A login still waiting for a prompt's answer gives up.
    void releaseLogin();

    // Reading and replacing the plugged-in objects.
    template <typename T>
    std::shared_ptr<T> plugged(const std::shared_ptr<T>& slot) {
        std::lock_guard lock(mutex_);
        return slot;
    }
    template <typename T>
    void plug(T& slot, T value) {
        std::lock_guard lock(mutex_);
        slot = std::move(value);
    }

    // The frame codec and the socket writer its encoder frames into. The
    // encoder frames on the main queue, so the connection lets go of them
    // there: a frame being built never loses its writer.
    struct Codec {
        Codec(const std::shared_ptr<platform::TcpSocket>& socket, uint64_t maxBandwidth,
              std::weak_ptr<GatewayLink> gateway);
        SocketFrameSink frameSink;
        const std::shared_ptr<VuPacketEncoder> packetEncoder;
        const std::shared_ptr<VuPacketDecoder> packetDecoder;
    };

    const std::shared_ptr<platform::TcpSocket> socket_;
    std::shared_ptr<Codec> codec_;
    const VuConnectionReceivers receivers_;
    const bool isP2PConnection_;
    std::shared_ptr<OwnPackets> ownPackets_;
    // Made with the connection: a new connection numbers its records from
    // 0 again.
    std::unique_ptr<ControlRecords> controlRecords_;

    // The deciphered frame being routed, and how far; network thread only.
    noxa::Bytes frame_;
    size_t frameOffset_ = 0;
    std::weak_ptr<FrameSource> frameSource_;

    std::mutex mutex_;  // guards the plugged-in objects
    std::shared_ptr<LoginHandler> login_;
    std::shared_ptr<KeepAliveReceiver> keepAliveThread;
    std::shared_ptr<SessionEventSink> sessionEventsDispatcher;
    std::shared_ptr<ImageFormatRequester> imageFormatRequester_;
    std::optional<noxa::Bytes> passwordManagerSecret_;

    std::atomic<uint32_t> connectionState_{kLoginState};
    std::atomic<bool> waitingForUserInteraction_{false};
    std::atomic<bool> supportsImageFlowControl_{false};
    std::atomic<bool> supportsBitmapCache_{false};
    std::atomic<bool> supportsVideoChat_{false};
    std::atomic<bool> supportsRemoteAudio_{false};
    std::atomic<bool> missingAudioCaptureDriver_{false};
    std::atomic<bool> supportsVoIP_{false};
    std::atomic<bool> supportsEnhancedFileLists_{false};
    std::atomic<bool> sharingScreenWasActive_{false};
    std::atomic<uint32_t> sessionCipher_{0};
    std::atomic<uint64_t> totalPing_{0};
    std::atomic<uint64_t> pingCount_{0};
    platform::Locked<std::optional<platform::WallTime>> firstImageDateTime_;
    // Network thread only.
    uint64_t totalImageBytesReceived_ = 0;

    Percentile sessionGlobalIndexPercentileCalc_;
    WeightedAvg sessionGlobalIndexWeightedAvgCalc_;

    // Drains its queued work when destroyed, before the members that work
    // uses go; the routing table that posts to it goes first.
    FeatureQueues queues_;
    PacketRouter router_{queues_};
};

}  // namespace viewer
