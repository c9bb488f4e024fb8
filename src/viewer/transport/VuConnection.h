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
#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"
#include "viewer/portforwarding/NoxaTunelSettingsManager.h"
#include "platform/net/TcpSocket.h"
#include "viewer/admin/AdminToolsReceiver.h"
#include "viewer/media/RemoteAudioReceiver.h"
#include "viewer/media/VideoChatLink.h"
#include "viewer/media/VoipCall.h"
#include "viewer/screen/MonitorsReceiver.h"
#include "viewer/screen/ScreenReceiver.h"
#include "viewer/screen/SessionRecorder.h"
#include "viewer/session/Locked.h"
#include "viewer/session/SessionCloseReceiver.h"
#include "viewer/session/SessionEventSink.h"
#include "viewer/session/SessionWindowReceiver.h"
#include "viewer/sysinfo/ProviderStatusDelegate.h"
#include "viewer/sysinfo/SystemInfoReceiver.h"
#include "viewer/transport/FeatureQueues.h"
#include "viewer/transport/GatewayLink.h"
#include "viewer/transport/KeepAliveReceiver.h"
#include "viewer/transport/LoginHandler.h"
#include "viewer/transport/Percentile.h"
#include "viewer/transport/SocketFrameSink.h"
#include "viewer/transport/VuPacketDecoder.h"
#include "viewer/transport/VuPacketEncoder.h"

namespace viewer {

class VuConnection;

// Where a connection delivers what it does not handle itself, and how it
// makes the feature objects it owns. Any member may be empty: packets for a
// missing receiver are dropped.
struct VuConnectionReceivers {
    // The `Viewer` that creates the connection, in its four roles.
    std::weak_ptr<SessionWindowReceiver> sessionWindow;
    std::weak_ptr<AdminToolsReceiver> adminTools;
    std::weak_ptr<ProviderStatusDelegate> delegate;
    std::weak_ptr<SessionCloseReceiver> sessionClose;
    // The gateway client that paired the socket.
    std::weak_ptr<GatewayLink> gateway;

    // Made with the connection; the connection is passed so that they can
    // hold it weakly and send through it.
    using Connection = const std::shared_ptr<VuConnection>&;
    std::function<std::shared_ptr<ScreenReceiver>(Connection)> makeScreen;
    std::function<std::shared_ptr<MonitorsReceiver>(Connection)> makeMonitorsModel;
    std::function<std::shared_ptr<SystemInfoReceiver>(Connection)> makeSystemInfo;
    // Given the viewer settings "videochat_loglevel" and "videochat_bitrate".
    std::function<std::shared_ptr<VideoChatLink>(Connection, const std::string& logLevel, const std::string& bitRate)>
        makeVideoChat;
    // Made on first use.
    std::function<std::shared_ptr<VoipCall>()> makeVoipProcessor;
};

// One viewer-to-agent session over one connected TCP socket. Every received
// frame passes through `ProcessRawPacket`: during the login its packets go
// to the login handler, in the session state they are routed by type to the
// feature that owns them, each on that feature's serial queue. Every
// outgoing packet of every feature goes through `sendPacketWithType`.
//
// The login handshake, the keep-alive, the session events, the remote audio
// and the tunnel server are plugged in by their owners as the session
// progresses; features keep their handlers and request builders in their
// own folders and reach the wire only through `sendPacketWithType`.
//
// Threads: `ProcessRawPacket` and the synchronous routes run on the socket's
// network thread, one frame at a time; the routed work on the feature
// queues; sending is safe from any thread. The plugged-in objects, the
// screen decoder, the recorder and the voice-call engine are guarded by one
// mutex; flags are atomic. The close path runs on the main thread.
//
// Work queued for the screen decoder holds it, so the close path lets go
// of the decoder at once: queued work still finishes on a live decoder.
class VuConnection : public std::enable_shared_from_this<VuConnection> {
public:
    // Connection states: the login, then the running session.
    static constexpr uint32_t kLoginState = 1;
    static constexpr uint32_t kSessionState = 3;

    // The packet types the connection itself speaks.
    static constexpr uint32_t PACKET_SESSION_START = 0x80000004;
    static constexpr uint32_t kKeepAlivePacket = 0x81000000;
    static constexpr uint32_t kImageFlowControlPacket = 0x82000003;
    static constexpr uint32_t kImagePacket = 1;
    static constexpr uint32_t kRemoteDesktopPausePacket = 85;

    // Takes over a connected socket: makes the codec, the feature queues and
    // the feature objects. The creator then sends the first login packet.
    static std::shared_ptr<VuConnection> initWithSocket(std::shared_ptr<platform::TcpSocket> socket,
                                                         uint64_t maxBandwidth, bool isP2P,
                                                         VuConnectionReceivers receivers);
    ~VuConnection();
    VuConnection(const VuConnection&) = delete;
    VuConnection& operator=(const VuConnection&) = delete;

    // One received frame (without its length prefix), on the network thread.
    void ProcessRawPacket(noxa::Bytes frame);

    // Queues one packet on the encoder and returns at once; the text form
    // sends the text's bytes without a terminating zero.
    void sendPacketWithType(uint32_t type, noxa::Bytes data);
    void sendPacketWithType(uint32_t type, const uint8_t* bytes, uint32_t length);
    void sendPacketWithType(uint32_t type, std::string_view text);

    // Where the session's later stages plug in.
    void setLoginHandler(std::shared_ptr<LoginHandler> login);
    void setKeepAlive(std::shared_ptr<KeepAliveReceiver> keepAlive);
    void setSessionEventsDispatcher(std::shared_ptr<SessionEventSink> dispatcher);
    void setRemoteAudio(std::shared_ptr<RemoteAudioReceiver> remoteAudio);
    // The running session recording, or none.
    void setFlvRecorder(std::shared_ptr<SessionRecorder> recorder);
    // The port-forwarding server given the tunnel packets; the process's
    // server lives as long as the process.
    void setTcpTunel(noxa::NoxaTcpTunelServer* tunnelServer) { tcpTunel = tunnelServer; }
    // Connects the rules' tunnel server to this session: its packets go out
    // through this connection (held weakly, sent from the main queue), the
    // tunnel packets received come to it, and listening starts for the
    // computer's stored rules.
    void enableTcpTunel(NoxaTunelSettingsManager& rules = NoxaTunelSettingsManager::defaultObject());
    // Reloads the computer's rules and restarts listening with them.
    void updateTcpTunels();

    // Voice call: the engine is made on first use.
    void StartVoIP();
    void StopVoIP();
    // Starts a call, or ends the running one.
    void HandleVoIPAction();
    // Closes the local call without telling the peer.
    void StopVoipEngine();
    bool voipCallIsRunning();

    bool videoChatIsRunning();
    void videoChatStart();
    void videoChatStop();
    void videoChatProcessRemotePacket(uint32_t type, noxa::ByteView data);

    // The session-window prompts of the secondary authentication answer the
    // login through these, on the main queue. Both cancels end the session
    // as closed by the technician.
    void HandleMasterPasswordAuthOkClick(std::string password);
    void HandleTFAAuthOkClick(std::string code);
    void HandleRemoteAuthOkClick(std::string user, std::string password);
    void HandleMasterPasswordAuthCancelClick();
    void HandleRemoteAuthCancelClick();

    // One chat packet of `kind`. Kinds 97, 98, 102, 104 and 105 travel
    // inside random markers, 101, 103 and the kinds outside the chat's range
    // as they are; the text goes out in Windows-1252. False, with nothing
    // sent, when Windows-1252 cannot carry the text, and for the kinds whose
    // form depends on the agent's chat abilities (96, 99, 100), which the
    // chat itself sends.
    bool SendChatMessage(int32_t kind, const std::string& text, const std::string& nickname);

    // The technician's monitors as XML; "" without a monitors model.
    std::string GetLocalMonitorsInfoXML();
    // The connection candidate in use; nothing without a gateway client or
    // candidates.
    std::optional<RemoteConnectionData> GetCurrentConnectionData();
    // The gateway client that paired the socket, and the session window's
    // receiver; none when gone.
    std::shared_ptr<GatewayLink> gatewayLink() const { return receivers_.gateway.lock(); }
    std::shared_ptr<SessionWindowReceiver> sessionWindow() const { return receivers_.sessionWindow.lock(); }
    std::shared_ptr<SessionEventSink> sessionEvents() { return plugged(sessionEventsDispatcher); }

    // Remote-desktop pause and resume (packet 85, once per change of state).
    void suspendRD();
    void resumeRD();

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
    // Stops and lets go of every timer and feature the connection drives
    // and stops the frame codec; queued packets are dropped.
    void FlushConnectionData();
    // Stops the keep-alive and the draw loop's CPU controller.
    void StopTimers();
    // Stops the draw loop and lets go of the screen decoder and the recorder.
    void FreeImageArray();
    // Lets go of the recorder and records the stop event.
    void releaseVideoComponents();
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
    bool isPeer2Peer() const { return isP2PConnection_; }
    // Whether the login waits for the remote user (the transport then
    // extends its time-outs).
    bool WaitingForUserInteration() const { return waitingForUserInteraction_; }
    void setWaitingForUserInteration(bool waiting) { waitingForUserInteraction_ = waiting; }
    bool SupportsImageFlowControl() const { return supportsImageFlowControl_; }
    void setSupportsImageFlowControl(bool supported) { supportsImageFlowControl_ = supported; }
    // When the agent's ready answer was accepted: the start of the
    // time-to-first-image measurement.
    std::optional<platform::WallTime> firstImageDateTime() const { return firstImageDateTime_.get(); }
    void setFirstImageDateTime(platform::WallTime date) { firstImageDateTime_.set(date); }
    uint8_t CurrentImgFormat() const { return currentImgFormat_; }
    void setCurrentImgFormat(uint8_t format) { currentImgFormat_ = format; }
    // The draw loop's stop flag and the screen decoding's first-block state.
    bool timeToDie() const { return timeToDie_; }
    void setTimeToDie(bool stop) { timeToDie_ = stop; }
    bool firstBlock() const { return firstBlock_; }
    void setFirstBlock(bool first) { firstBlock_ = first; }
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

    void ProcessSessionPacket(uint32_t type, noxa::Bytes data);
    void deliverLoginPacket(VuPacket packet);
    void ProcessSystemCommandResult(noxa::ByteView data);
    void ProcessProviderStatus(noxa::ByteView data);
    void disconnectAfterDelay();
    // A login still waiting for a prompt's answer gives up.
    void releaseLogin();
    // Stops and drops the recorder; answers whether there was one.
    bool releaseRecorder();
    // Runs `handle` with the packet on a feature queue, which holds the
    // packet until then.
    static void deliverOn(platform::SerialQueue& queue, noxa::Bytes data,
                          std::function<void(noxa::ByteView)> handle);
    void addSessionEvent(uint32_t event, const std::string& text, int64_t number);
    std::shared_ptr<VoipCall> voipProcessor(bool create);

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

    std::shared_ptr<MonitorsReceiver> monitorsModel;
    std::shared_ptr<SystemInfoReceiver> systemInfo;
    std::shared_ptr<VideoChatLink> videoChat;

    std::mutex mutex_;  // guards the plugged-in objects and the voice-call engine
    std::shared_ptr<ScreenReceiver> ImgDecoder;
    std::shared_ptr<SessionRecorder> flvRecorder;
    std::shared_ptr<LoginHandler> login_;
    std::shared_ptr<KeepAliveReceiver> keepAliveThread;
    std::shared_ptr<SessionEventSink> sessionEventsDispatcher;
    std::shared_ptr<RemoteAudioReceiver> remoteAudio;
    std::shared_ptr<VoipCall> voipProcessor_;

    std::atomic<noxa::NoxaTcpTunelServer*> tcpTunel{nullptr};
    std::atomic<NoxaTunelSettingsManager*> tunnelRules_{nullptr};
    std::atomic<uint32_t> connectionState_{kLoginState};
    std::atomic<bool> waitingForUserInteraction_{false};
    std::atomic<bool> supportsImageFlowControl_{false};
    std::atomic<uint8_t> currentImgFormat_{6};
    std::atomic<bool> timeToDie_{false};
    std::atomic<bool> firstBlock_{false};
    std::atomic<bool> isRDActive_{false};
    std::atomic<uint64_t> totalPing_{0};
    std::atomic<uint64_t> pingCount_{0};
    Locked<std::optional<platform::WallTime>> firstImageDateTime_;
    // Network thread only.
    uint64_t totalImageBytesReceived = 0;

    Percentile sessionGlobalIndexPercentileCalc_;
    WeightedAvg sessionGlobalIndexWeightedAvgCalc_;

    // Last, so that it drains before the members its work uses go.
    FeatureQueues queues_;
};

}  // namespace viewer
