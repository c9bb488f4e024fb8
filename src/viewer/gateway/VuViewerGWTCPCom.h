#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NetworkThread.h"
#include "platform/net/TcpSocket.h"
#include "viewer/session/SessionRecords.h"
#include "viewer/gateway/FrameReceiver.h"
#include "viewer/gateway/GatewayLink.h"
#include "viewer/gateway/VuViewerGWTCPComDelegate.h"

namespace viewer {

// The gateway's answer to the server-information request: five element
// texts, each empty when the line lacks it. Only `available` and `tcp` are
// acted on.
struct GatewaySINFO {
    std::string available;
    std::string p2p;
    std::string p2pport;
    std::string tcp;
    std::string http;

    static GatewaySINFO fromLine(std::string_view line);
};

// The viewer's side of the one TCP stream to the remote agent: tries the
// connection candidates in order (a direct peer pairs at TCP connect; a
// gateway runs its line protocol until it reports the agent paired), then
// reads the framed stream and hands each frame to its delegate.
//
// One client serves one run through the candidate list; the owner makes a
// new one for every run. The end of the run is reported exactly once.
//
// Threads: the network thread is the client's serial context. Every socket
// notice, every state change and every delegate call runs there; the public
// operations that change state post their work onto it, so a call from the
// login's or the owner's thread never runs beside a socket notice. The write
// registry is the one table touched from other threads (the frame writer
// registers on the main thread) and has a mutex of its own; the candidate
// index is atomic so that `getCurrentConnectionData` may be read anywhere.
class VuViewerGWTCPCom : public GatewayLink,
                         public FrameSource,
                         public platform::TcpSocketDelegate,
                         public std::enable_shared_from_this<VuViewerGWTCPCom> {
public:
    // Connecting: a gateway answers fast or not at all, a direct peer on the
    // local network faster still.
    static constexpr platform::Duration kGatewayConnectTimeout = std::chrono::seconds(5);
    static constexpr platform::Duration kDirectConnectTimeout = std::chrono::seconds(2);
    // Every read and every line write; a paired stream on which nothing
    // arrives for this long ends.
    static constexpr platform::Duration kReadWriteTimeout = std::chrono::seconds(45);
    // Granted each time the delegate answers that the time-out should wait.
    static constexpr platform::Duration kTimeoutExtension = std::chrono::seconds(30);
    // The longest gateway line read; a longer one closes the connection.
    static constexpr size_t kMaxGatewayLineLength = 8 * 1024;

    // The four key texts come from the back end's lookup answer; they are
    // kept in memory only and never logged. The socket notices run on
    // `network`, which must outlive the client.
    static std::shared_ptr<VuViewerGWTCPCom> initWithServerID(
        std::string serverID, std::weak_ptr<VuViewerGWTCPComDelegate> delegate,
        std::vector<RemoteConnectionData> connections, std::string serverIDSignature,
        std::string viewerPublicKeyPEMBase64, std::string viewerPublicKeySignature,
        std::string viewerPrivateKeyPEMBase64, platform::NetworkThread& network);
    ~VuViewerGWTCPCom() override;
    VuViewerGWTCPCom(const VuViewerGWTCPCom&) = delete;
    VuViewerGWTCPCom& operator=(const VuViewerGWTCPCom&) = delete;

    // Connects to the candidate at the current index.
    void startConnection();
    // Closes the socket when it is connected; the end is reported once.
    void disconnect();
    // Where the paired stream's frames go from now on; set by the delegate
    // while it hears of the pairing, on the network thread.
    void setFrameReceiver(std::weak_ptr<FrameReceiver> receiver) { frameReceiver = std::move(receiver); }
    // Closes the socket when one exists and is connected (true), else false.
    // Waits for the network thread when called from elsewhere.
    bool disconnectSocket();

    // FrameSource: reads on after the frame receiver held the stream.
    void resumeFrames() override;

    void handleConnectionFailed() override;
    std::optional<RemoteConnectionData> getCurrentConnectionData() override;
    void addPacket(uint64_t length, uint32_t tag) override;
    // The byte count last registered under the tag; 0 when none.
    uint64_t remainingLengthForPacketWithTag(uint32_t tag);

    void socketDidConnect(platform::TcpSocket& socket) override;
    void socketDidRead(platform::TcpSocket& socket, std::vector<uint8_t> data, int64_t tag) override;
    void socketDidWrite(platform::TcpSocket& socket, int64_t tag, size_t length) override;
    void socketDidWritePartial(platform::TcpSocket& socket, int64_t tag, size_t length) override;
    platform::Duration socketShouldTimeout(platform::TcpSocket& socket, platform::SocketOperation operation,
                                           int64_t tag, platform::Duration elapsed) override;
    void socketDidDisconnect(platform::TcpSocket& socket, const platform::SocketError& error) override;

private:
    // 0 until the run's first TCP connect; it is not reset between
    // candidates, so a connect time-out moves on only while no candidate of
    // the run has connected.
    enum ConnectionState : int64_t { kNotConnected = 0, kLineExchange = 1, kWaitingForPeer = 2, kPaired = 3 };

    VuViewerGWTCPCom(platform::NetworkThread& network, std::string serverID,
                     std::weak_ptr<VuViewerGWTCPComDelegate> delegate, std::vector<RemoteConnectionData> connections,
                     std::string serverIDSignature, std::string viewerPublicKeyPEMBase64,
                     std::string viewerPublicKeySignature, std::string viewerPrivateKeyPEMBase64);

    // Runs the work on the network thread, while the client lives.
    template <typename Work>
    void post(Work work) {
        network_.post([weak = weak_from_this(), work = std::move(work)] {
            if (const auto self = weak.lock()) work(*self);
        });
    }
    // The following run on the network thread only.
    void connectCurrent();
    void moveToNextCandidate();
    void endRun();
    // Moves the socket out of `gatewaySocket` and closes it: its close
    // notice is then ignored.
    void abandonSocket();
    bool isCurrent(const platform::TcpSocket& socket) const { return &socket == gatewaySocket.get(); }
    // The candidate at the current index; none without candidates.
    const RemoteConnectionData* currentCandidate() const;
    bool currentIsDirect() const;

    void handleGatewayLine(std::string line);
    // A known reply of the gateway, acted on; false when the line is none.
    bool handleGatewayReply(const std::string& line);
    void handleServerInformation(const std::string& line);
    bool answerChallenge(const std::string& line);
    void writeLine(const std::string& line, int64_t tag);
    void readLine(int64_t tag);
    void readFrameLength();
    void handleFrameLength(const std::vector<uint8_t>& prefix);

    template <typename Notice>
    void notify(const Notice& notice) {
        if (const auto target = delegate.lock()) notice(*target);
    }

    platform::NetworkThread& network_;
    const std::string serverID;
    const std::weak_ptr<VuViewerGWTCPComDelegate> delegate;
    // Network thread only.
    std::weak_ptr<FrameReceiver> frameReceiver;
    // The socket whose stream the frame receiver holds.
    std::weak_ptr<platform::TcpSocket> heldSocket;
    const std::vector<RemoteConnectionData> connectionsAvailables;
    const std::string serverSignSID;
    const std::string serverPublicKeyPEMBase64;
    const std::string serverPublicKeySignature;
    const std::string serverPrivateKeyPEMBase64;

    std::atomic<uint32_t> currentConnectionIndex{0};

    std::mutex sendPacketsMutex;  // guards `sendPackets`
    std::map<uint32_t, uint64_t> sendPackets;

    // Network thread only.
    int64_t connectionState = kNotConnected;
    std::shared_ptr<platform::TcpSocket> gatewaySocket;
    // Line reads queued and not yet delivered on the current socket.
    uint32_t pendingLineReads = 0;
    // The next line delivered is the first after the server-information
    // request.
    bool awaitingServerInformation = false;
    bool runEnded = false;
};

}  // namespace viewer
