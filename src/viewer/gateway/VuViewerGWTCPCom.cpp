/*
 * Runs one pass through the connection candidates and then carries the paired stream's frames.
 * `startConnection` posts `connectCurrent`, which opens a socket to the current candidate.
 * `socketDidConnect` either pairs a direct peer at once or writes the server-information request
 * and queues two line reads. Each delivered line goes through `handleGatewayLine`, which hands it
 * to `handleGatewayReply`, `handleServerInformation` or `answerChallenge` until "200 CONNECTED"
 * switches the state to paired. From then on, reads alternate between a fixed-size length prefix
 * and the frame it announces, and each frame goes to the frame receiver, which may hold the stream
 * until `resumeFrames`. Notices from any socket other than `gatewaySocket` are dropped, and
 * `runEnded` makes the end be reported once.
 */
#include "viewer/gateway/VuViewerGWTCPCom.h"

#include <array>
#include <span>
#include <utility>

#include "noxautils/log/Log.h"
#include "noxautils/security/EccSignature.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/strings/Utf8.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "viewer/codec/FrameFormat.h"
#include "viewer/codec/VuPacketDecoder.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Read tags: the gateway's lines by the request they answer, then the two
// reads of the framed stream.
constexpr int64_t kServerInfoTag = 0;
// Second read queued after the server-information request; the line handler never looks at tags,
// so this only keeps the two reads apart.
constexpr int64_t kSecondLineTag = 1;
constexpr int64_t kOpenTag = 2;
constexpr int64_t kAuthTag = 3;
// While paired, `socketDidRead` acts only on these two tags, so a line read still queued from the
// exchange is dropped if it arrives after pairing.
constexpr int64_t kFrameLengthTag = 10;
constexpr int64_t kFrameTag = 11;

// Delimiter for every line read; `socketDidRead` strips exactly these two bytes from each
// delivered line.
const std::vector<uint8_t> kLineEnd = {'\r', '\n'};

// The gateway's verdicts that give up the candidate, with their log texts.
// The one saying that the agent has no session left closes the socket
// before the next candidate is tried; the others leave that to the switch.
struct ErrorLine {
    std::string_view line;
    std::string_view logText;
    // Set only for the agent-unavailable verdict; see `handleGatewayReply`.
    bool closesFirst = false;
};
constexpr std::array<ErrorLine, 6> kErrorLines = {{
    {"400 ERROR ADDING SERVER", "Received ERROR ADDING SERVER"},
    {"401 ERROR SSID ALREADY CONNECTED", "Received ERROR SSID ALREADY CONNECTED"},
    {"402 ERROR CONNECTING SERVER", "Received 402 ERROR CONNECTING SERVER"},
    {"403 DENIED", "Received Denied Connection"},
    {"403 UNAVAILABLE SERVER SESSIONS", "Agent is unavailable...", true},
    {"404 GET LOST", "Connection dropped by gateway"},
}};
// Matched as a prefix because the challenge text follows as the line's third space-separated word.
constexpr std::string_view kChallengePrefix = "401 AUTH_REQ_CHLNG";

}  // namespace

// Positional aggregate initialisation: the order must stay available, p2p, p2pport, tcp, http to
// match the struct's fields.
GatewaySINFO GatewaySINFO::fromLine(std::string_view line) {
    using noxa::VuSimpleXML;
    return {VuSimpleXML::XMLStringWithTag(line, "AVAILABLE"), VuSimpleXML::XMLStringWithTag(line, "P2P"),
            VuSimpleXML::XMLStringWithTag(line, "P2PPORT"), VuSimpleXML::XMLStringWithTag(line, "TCP"),
            VuSimpleXML::XMLStringWithTag(line, "HTTP")};
}

VuViewerGWTCPCom::VuViewerGWTCPCom(platform::NetworkThread& network, std::string serverID,
                                   std::weak_ptr<VuViewerGWTCPComDelegate> delegate,
                                   std::vector<RemoteConnectionData> connections, std::string serverIDSignature,
                                   std::string viewerPublicKeyPEMBase64, std::string viewerPublicKeySignature,
                                   std::string viewerPrivateKeyPEMBase64)
    : network_(network),
      serverID(std::move(serverID)),
      delegate(std::move(delegate)),
      connectionsAvailables(std::move(connections)),
      serverSignSID(std::move(serverIDSignature)),
      serverPublicKeyPEMBase64(std::move(viewerPublicKeyPEMBase64)),
      serverPublicKeySignature(std::move(viewerPublicKeySignature)),
      serverPrivateKeyPEMBase64(std::move(viewerPrivateKeyPEMBase64)) {}

VuViewerGWTCPCom::~VuViewerGWTCPCom() = default;

std::shared_ptr<VuViewerGWTCPCom> VuViewerGWTCPCom::initWithServerID(
    std::string serverID, std::weak_ptr<VuViewerGWTCPComDelegate> delegate,
    std::vector<RemoteConnectionData> connections, std::string serverIDSignature, std::string viewerPublicKeyPEMBase64,
    std::string viewerPublicKeySignature, std::string viewerPrivateKeyPEMBase64, platform::NetworkThread& network) {
    // `new` rather than `make_shared` because the constructor is private; the client is always
    // owned by a `shared_ptr`, which `weak_from_this` in `post` and in socket creation relies on.
    return std::shared_ptr<VuViewerGWTCPCom>(new VuViewerGWTCPCom(
        network, std::move(serverID), std::move(delegate), std::move(connections), std::move(serverIDSignature),
        std::move(viewerPublicKeyPEMBase64), std::move(viewerPublicKeySignature),
        std::move(viewerPrivateKeyPEMBase64)));
}

void VuViewerGWTCPCom::startConnection() {
    post([](VuViewerGWTCPCom& self) { self.connectCurrent(); });
}

// The login calls this from its own thread.
void VuViewerGWTCPCom::handleConnectionFailed() {
    post([](VuViewerGWTCPCom& self) { self.moveToNextCandidate(); });
}

void VuViewerGWTCPCom::disconnect() { post([](VuViewerGWTCPCom& self) { self.disconnectSocket(); }); }

bool VuViewerGWTCPCom::disconnectSocket() {
    bool closed = false;
    // Capturing `closed` by reference works because `sync` returns only after the lambda has run.
    network_.sync([&] {
        if (!gatewaySocket || !gatewaySocket->isConnected()) return;
        gatewaySocket->disconnect();
        closed = true;
    });
    return closed;
}

const RemoteConnectionData* VuViewerGWTCPCom::currentCandidate() const {
    // The atomic is loaded once, so the bounds check and the indexing use the same value.
    const uint32_t index = currentConnectionIndex;
    return index < connectionsAvailables.size() ? &connectionsAvailables[index] : nullptr;
}

std::optional<RemoteConnectionData> VuViewerGWTCPCom::getCurrentConnectionData() {
    const RemoteConnectionData* current = currentCandidate();
    if (!current) return std::nullopt;
    return *current;
}

bool VuViewerGWTCPCom::currentIsDirect() const {
    const RemoteConnectionData* current = currentCandidate();
    return current && current->connectionType == RemoteConnectionData::kDirectPeer;
}

void VuViewerGWTCPCom::addPacket(uint64_t length, uint32_t tag) {
    std::lock_guard lock(sendPacketsMutex);
    // A later registration under the same tag replaces the earlier count, and entries are never
    // erased here, so a count stays until it is replaced.
    sendPackets[tag] = length;
}

uint64_t VuViewerGWTCPCom::remainingLengthForPacketWithTag(uint32_t tag) {
    std::lock_guard lock(sendPacketsMutex);
    const auto found = sendPackets.find(tag);
    // An unknown tag gives 0, which makes `socketDidWrite` send no notice.
    return found == sendPackets.end() ? 0 : found->second;
}

// Trying the candidates.

void VuViewerGWTCPCom::connectCurrent() {
    if (runEnded) return;
    if (connectionsAvailables.empty()) {
        log::error("VuViewerGWTCPCom::startConnection - No connection data available!!!");
        endRun();
        return;
    }
    // The old socket leaves `gatewaySocket` before the new one is made, so its close notice fails
    // `isCurrent` and cannot end the run.
    abandonSocket();
    // Line bookkeeping starts afresh for each candidate.
    pendingLineReads = 0;
    awaitingServerInformation = false;
    // Never null here: the list is non-empty, and the index is only ever set to 0 or to a value
    // checked against the size.
    const RemoteConnectionData& candidate = *currentCandidate();
    // A port beyond 16 bits cannot be connected to: it counts as missing.
    const bool usable = noxa::hasContent(candidate.ipAddress) && candidate.port != 0 && candidate.port <= 0xFFFF;
    if (usable) {
        log::info("VuViewerGWTCPCom::startConnection - Connecting to {} and port: {}", candidate.ipAddress,
                  candidate.port);
        gatewaySocket = platform::TcpSocket::create(network_, weak_from_this());
        const bool direct = candidate.connectionType == RemoteConnectionData::kDirectPeer;
        // A synchronous connect failure falls through to the next candidate, as does an unusable
        // address. For example, port 70000 fails the check above and skips straight to
        // `moveToNextCandidate`.
        if (gatewaySocket->connect(candidate.ipAddress, static_cast<uint16_t>(candidate.port),
                                   direct ? kDirectConnectTimeout : kGatewayConnectTimeout)) {
            return;
        }
    }
    moveToNextCandidate();
}

void VuViewerGWTCPCom::moveToNextCandidate() {
    if (runEnded) return;
    // This recurses through `connectCurrent` while candidates keep failing at once. With three
    // unusable candidates, the index goes 0, 1, 2; then `next` is 3, which is not below 3, so the
    // index resets to 0. `disconnectSocket` finds no socket and `endRun` reports the end.
    const uint32_t next = currentConnectionIndex + 1;
    if (next < connectionsAvailables.size()) {
        currentConnectionIndex = next;
        connectCurrent();
        return;
    }
    currentConnectionIndex = 0;
    // A connected socket reports the end through its close notice.
    if (disconnectSocket()) return;
    // A socket that is still connecting, or already closed, is dropped without a close; any later
    // notice from it fails `isCurrent`.
    gatewaySocket.reset();
    endRun();
}

void VuViewerGWTCPCom::endRun() {
    if (runEnded) return;
    // The flag is set before the notice, so a delegate that calls back in during
    // `onGatewayConnectionEnded` finds the run already over.
    runEnded = true;
    notify([this](VuViewerGWTCPComDelegate& d) { d.onGatewayConnectionEnded(*this); });
}

void VuViewerGWTCPCom::abandonSocket() {
    // `gatewaySocket` is null before `disconnect` runs, so the close notice this causes finds the
    // socket no longer current.
    if (const auto abandoned = std::exchange(gatewaySocket, nullptr)) abandoned->disconnect();
}

void VuViewerGWTCPCom::socketDidDisconnect(platform::TcpSocket& socket, const platform::SocketError& error) {
    log::info("VuViewerGWTCPCom::socketDidDisconnect - Client Disconnected: {}:{}", socket.connectedHost(),
              socket.connectedPort());
    // Closes of abandoned sockets are ignored; only the current socket's close can move on or end
    // the run.
    if (!isCurrent(socket)) return;
    log::info("VuViewerGWTCPCom::socketDidDisconnect - Client did disconnect {}", error.message);
    // Only a connect time-out before any candidate of the run has connected moves on; every other
    // close of the current socket ends the run.
    if (error.kind == platform::SocketErrorKind::ConnectTimeout && connectionState == kNotConnected) {
        moveToNextCandidate();
        return;
    }
    endRun();
}

// On TCP connect.

void VuViewerGWTCPCom::socketDidConnect(platform::TcpSocket& socket) {
    if (!isCurrent(socket)) return;
    notify([](VuViewerGWTCPComDelegate& d) { d.onGatewayConnecting(); });
    connectionState = kLineExchange;
    gatewaySocket->setNoDelay(true);
    if (currentIsDirect()) {
        log::info("VuViewerGWTCPCom::socketDidConnect - Connected to remote peer...");
        connectionState = kPaired;
        // The delegate receives the socket it will write frames to.
        const auto paired = gatewaySocket;
        notify([&](VuViewerGWTCPComDelegate& d) { d.onGatewayPeerConnectionEstablished(*this, paired, true); });
        readFrameLength();
        return;
    }
    log::info("VuViewerGWTCPCom::socketDidConnect - Connected to gateway...");
    log::info("VuViewerGWTCPCom::socketDidConnect - Sended server information...");
    notify([](VuViewerGWTCPComDelegate& d) { d.onGatewayConnected(); });
    writeLine("SINFO " + serverID + "\n", kServerInfoTag);
    awaitingServerInformation = true;
    // Two reads are now pending (`pendingLineReads` is 2): the server-information answer and the
    // gateway's own extra line.
    readLine(kServerInfoTag);
    readLine(kSecondLineTag);
}

// Reads and the line protocol.

void VuViewerGWTCPCom::socketDidRead(platform::TcpSocket& socket, std::vector<uint8_t> data, int64_t tag) {
    if (!isCurrent(socket)) return;
    switch (connectionState) {
    case kNotConnected:
        log::info("VuViewerGWTCPCom::socketDidRead - Not connected to peer...");
        return;
    case kPaired:
        // Any other tag delivered while paired is a leftover line read and is dropped.
        if (tag == kFrameLengthTag) {
            handleFrameLength(data);
        } else if (tag == kFrameTag) {
            const uint64_t byteCount = data.size();
            notify([&](VuViewerGWTCPComDelegate& d) { d.onGatewayDataAvailable(*this, byteCount); });
            const auto receiver = frameReceiver.lock();
            // On `Hold`, no further read is queued and `heldSocket` remembers which stream to
            // resume. Without a receiver the frame is dropped and reading goes on.
            if (receiver && receiver->ProcessRawPacket(std::move(data), weak_from_this()) == FrameFlow::Hold) {
                heldSocket = gatewaySocket;
                return;
            }
            readFrameLength();
        }
        return;
    default: {
        // Decremented before the line is handled, so `handleGatewayLine` counts only the reads
        // still outstanding beyond this one.
        --pendingLineReads;
        // Every line read ends with CR LF; a line that is not UTF-8 reads as
        // no text.
        std::string line(data.begin(), data.end() - static_cast<std::ptrdiff_t>(kLineEnd.size()));
        if (!noxa::utf8::decode(line)) line.clear();
        handleGatewayLine(std::move(line));
    }
    }
}

void VuViewerGWTCPCom::handleGatewayLine(std::string line) {
    // The flag is consumed by the first line delivered, even when that line turns out to be a
    // known reply.
    const bool serverInformation = std::exchange(awaitingServerInformation, false);
    // Known replies are checked first, so a verdict such as "404 GET LOST" arriving in place of
    // the server information is still treated as a verdict.
    if (handleGatewayReply(line)) return;
    if (serverInformation) {
        handleServerInformation(line);
        return;
    }
    // The gateway sends a line of its own after the server information; it
    // and any other line it sends unasked are passed over while a reply is
    // still awaited. Once no read is left, nothing would ever happen again
    // on this candidate.
    if (pendingLineReads > 0) return;
    log::error("VuViewerGWTCPCom::handleGatewayLine - Unexpected gateway line, no reply awaited: {}", line);
    moveToNextCandidate();
}

bool VuViewerGWTCPCom::handleGatewayReply(const std::string& line) {
    if (line == "200 WAIT") {
        // Only the first "200 WAIT" changes state and notifies the delegate.
        if (connectionState == kLineExchange) {
            connectionState = kWaitingForPeer;
            notify([this](VuViewerGWTCPComDelegate& d) { d.onGatewayWaitingForPeer(*this); });
        }
        // A repeated "200 WAIT" is the gateway's keep-alive: read on.
        readLine(kServerInfoTag);
        return true;
    }
    // Exact match on this client's server ID; a "200 CONNECTED" naming another ID falls through to
    // the unexpected-line path.
    if (line == "200 CONNECTED " + serverID) {
        // The state changes before the length read is queued, so the prefix is delivered as a
        // frame read.
        connectionState = kPaired;
        readFrameLength();
        const auto paired = gatewaySocket;
        const bool direct = currentIsDirect();
        notify([&](VuViewerGWTCPComDelegate& d) { d.onGatewayPeerConnectionEstablished(*this, paired, direct); });
        return true;
    }
    if (line.starts_with(kChallengePrefix)) {
        // True even when the answer fails, so the challenge line never counts as unexpected.
        if (!answerChallenge(line)) moveToNextCandidate();
        return true;
    }
    for (const ErrorLine& error : kErrorLines) {
        if (line != error.line) continue;
        log::warning("VuViewerGWTCPCom::handleGatewayLine - {}", error.logText);
        // Once the socket is abandoned, on the last candidate `disconnectSocket` finds nothing to
        // close and the run ends at once through `endRun`, not through a close notice.
        if (error.closesFirst) abandonSocket();
        moveToNextCandidate();
        return true;
    }
    return false;
}

void VuViewerGWTCPCom::handleServerInformation(const std::string& line) {
    notify([](VuViewerGWTCPComDelegate& d) { d.onGatewayInfoReceived(); });
    const GatewaySINFO info = GatewaySINFO::fromLine(line);
    // Exact comparison: a missing element gives an empty text, which counts as not available.
    if (info.available != "1") {
        log::warning("VuViewerGWTCPCom::handleServerInformation - Not available...");
        // Told before the candidate is given up: on the last one the close
        // ends the run at once, and the end must carry the reason this
        // notice sets.
        notify([](VuViewerGWTCPComDelegate& d) { d.onGatewayPeerNotAvailable(); });
        moveToNextCandidate();
        return;
    }
    if (info.tcp != "1") {
        notify([](VuViewerGWTCPComDelegate& d) { d.onGatewayPeerTCPConnectionFailed(); });
        moveToNextCandidate();
        return;
    }
    notify([](VuViewerGWTCPComDelegate& d) { d.onGatewayPeerTCPConnectionStarted(); });
    // The signed open needs both the server-ID signature and the public-key signature; if either
    // is empty, the plain form is sent.
    const bool signedOpen = noxa::hasContent(serverSignSID) && noxa::hasContent(serverPublicKeySignature);
    writeLine(signedOpen ? "COPEN " + serverID + " SSIGN Noxa " + serverSignSID + "\r\n" : "COPEN " + serverID + "\r\n",
              kOpenTag);
    readLine(kOpenTag);
}

bool VuViewerGWTCPCom::answerChallenge(const std::string& line) {
    // For example, "401 AUTH_REQ_CHLNG abc" splits into "401", "AUTH_REQ_CHLNG" and "abc"; any
    // words after the third are ignored.
    const auto parts = noxa::componentsSeparatedBy(line, ' ');
    if (parts.size() < 3) {
        log::error("VuViewerGWTCPCom::answerChallenge - Invalid data received...");
        return false;
    }
    const std::string& challenge = parts[2];
    if (!noxa::hasContent(challenge)) {
        log::error("VuViewerGWTCPCom::answerChallenge - Missing data...");
        return false;
    }
    // Signs the challenge text with the stored private key; an empty result means signing failed.
    const std::string signature =
        noxa::EccSignatureGenerator::generateHexSignatureWithBase64PrivateKey(serverPrivateKeyPEMBase64, challenge);
    if (!noxa::hasContent(signature)) {
        log::error("VuViewerGWTCPCom::answerChallenge - Unable to sign data...");
        return false;
    }
    writeLine("CAUTH " + signature + " " + serverPublicKeyPEMBase64 + " " + serverPublicKeySignature + "\n", kAuthTag);
    readLine(kAuthTag);
    return true;
}

void VuViewerGWTCPCom::writeLine(const std::string& line, int64_t tag) {
    // The count is registered before the write, so the completion notice can find it under the
    // same tag.
    addPacket(line.size(), static_cast<uint32_t>(tag));
    gatewaySocket->write(noxa::bytesCopyOf(line), kReadWriteTimeout, tag);
}

void VuViewerGWTCPCom::readLine(int64_t tag) {
    // Counted before queuing, so a read that completes immediately still finds itself counted.
    ++pendingLineReads;
    gatewaySocket->readUntil(kLineEnd, kMaxGatewayLineLength, kReadWriteTimeout, tag);
}

// The framed stream.

void VuViewerGWTCPCom::resumeFrames() {
    // Posted so that it can be called from any thread, including from within the receiver.
    post([](VuViewerGWTCPCom& self) {
        // Only the stream that was held reads on: by now the run may have
        // moved on to another candidate, whose lines are not frames.
        const auto held = std::exchange(self.heldSocket, {}).lock();
        if (self.connectionState != kPaired || !held || held != self.gatewaySocket) return;
        const auto receiver = self.frameReceiver.lock();
        if (receiver && receiver->ProcessHeldPackets() == FrameFlow::Hold) return;
        self.readFrameLength();
    });
}

void VuViewerGWTCPCom::readFrameLength() {
    // Every frame starts with this fixed-size prefix; its notice arrives under `kFrameLengthTag`.
    gatewaySocket->readExactly(frame::kLengthPrefixSize, kReadWriteTimeout, kFrameLengthTag);
}

void VuViewerGWTCPCom::handleFrameLength(const std::vector<uint8_t>& prefix) {
    // A length over the limit is logged by the decoder's check; one that
    // cannot even hold a frame header is refused here. Either ends the run.
    const auto length =
        VuPacketDecoder::frameLength(std::span<const uint8_t, frame::kLengthPrefixSize>(prefix.data(), prefix.size()));
    if (!length) {
        gatewaySocket->disconnect();
        return;
    }
    if (*length < frame::kPlainHeaderSize) {
        log::error("VuViewerGWTCPCom::handleFrameLength - Frame of {} bytes refused, a frame header takes {}", *length,
                   frame::kPlainHeaderSize);
        gatewaySocket->disconnect();
        return;
    }
    // The whole frame is read in one operation and delivered under `kFrameTag` to `socketDidRead`.
    gatewaySocket->readExactly(*length, kReadWriteTimeout, kFrameTag);
}

// Writes and time-outs.

void VuViewerGWTCPCom::socketDidWrite(platform::TcpSocket& socket, int64_t tag, size_t) {
    if (!isCurrent(socket)) return;
    // The notice carries the registered count for the tag, not the length the socket reports;
    // unregistered tags give no notice.
    const uint64_t registered = remainingLengthForPacketWithTag(static_cast<uint32_t>(tag));
    if (registered == 0) return;
    const auto paired = gatewaySocket;
    notify([&](VuViewerGWTCPComDelegate& d) { d.onGatewayWriteDataWithTagComplete(*this, paired, tag, registered); });
}

void VuViewerGWTCPCom::socketDidWritePartial(platform::TcpSocket& socket, int64_t tag, size_t length) {
    if (!isCurrent(socket)) return;
    const auto paired = gatewaySocket;
    // Unlike a full write, a partial write reports the socket's own byte count for that part.
    notify([&](VuViewerGWTCPComDelegate& d) { d.onGatewayWriteDataWithTagComplete(*this, paired, tag, length); });
}

platform::Duration VuViewerGWTCPCom::socketShouldTimeout(platform::TcpSocket& socket, platform::SocketOperation,
                                                         int64_t, platform::Duration) {
    // Zero grants no extension. It is returned for stale sockets, and also when no delegate is
    // left, because `notify` then leaves `extend` false.
    if (!isCurrent(socket)) return platform::Duration::zero();
    bool extend = false;
    notify([&](VuViewerGWTCPComDelegate& d) { extend = d.onGatewayPeerShouldTimeout(); });
    return extend ? kTimeoutExtension : platform::Duration::zero();
}

}  // namespace viewer
