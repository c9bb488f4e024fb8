/*
 * Drives the gateway client against fake gateways, a fake agent and raw loopback ports, with a
 * network thread and main queue that both run on one fake clock, so time-outs fire only when a
 * test advances it. Recorder turns every delegate callback into a line in an event log, and keeps
 * the paired socket and the received frames under a mutex. LogLines captures the process's spdlog
 * messages, so that steps without a callback, such as each new connect attempt, can be awaited by
 * their text. The fixture installs that logger on construction. On destruction it releases the
 * client, recorder, gateways and agent in that order, syncs and drops the network thread, and then
 * restores the previous logger.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <thread>

#include "fixtures/FakeAgent.h"
#include "fixtures/gateway/FakeGateway.h"
#include "noxautils/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/SocketTestSupport.h"
#include "viewer/transport/FrameFormat.h"
#include "viewer/transport/SocketFrameSink.h"
#include "viewer/transport/VuConnection.h"
#include "viewer/transport/VuPacketDecoder.h"
#include "viewer/transport/VuPacketEncoder.h"
#include "viewer/transport/VuViewerGWTCPCom.h"

using namespace std::chrono_literals;
using fixtures::FakeAgent;
using fixtures::FakeGateway;
using platform::TcpSocket;
using sockettest::EventLog;
using viewer::RemoteConnectionData;
using viewer::VuViewerGWTCPCom;

namespace {

// The id goes into the SINFO and COPEN lines, and a CONNECTED reply must name it for pairing to
// succeed.
const std::string kServerID = "srv42";
constexpr uint32_t kGateway = RemoteConnectionData::kThroughGateway;
constexpr uint32_t kDirect = RemoteConnectionData::kDirectPeer;

// Counts exact line matches, so prefixes and longer lines are not counted.
size_t occurrences(const EventLog& log, const std::string& line) {
    const auto all = log.lines();
    return static_cast<size_t>(std::count(all.begin(), all.end(), line));
}

// Every delegate call as one line of text, and the frames handed over.
class Recorder : public viewer::VuViewerGWTCPComDelegate {
public:
    void onGatewayWaitingForPeer(VuViewerGWTCPCom&) override { log.add("waiting"); }
    void onGatewayPeerConnectionEstablished(VuViewerGWTCPCom&, const std::shared_ptr<TcpSocket>& socket,
                                            bool isP2P) override {
        {
            std::lock_guard lock(mutex);
            // The socket is kept so that tests can write on it and build encoders over it;
            // socket() reads it under the same mutex from the test thread.
            pairedSocket = socket;
        }
        log.add(isP2P ? "paired direct" : "paired gateway");
    }
    void onGatewayDataAvailable(VuViewerGWTCPCom&, const std::shared_ptr<TcpSocket>&, noxa::Bytes data) override {
        {
            std::lock_guard lock(mutex);
            // Each frame is stored whole, and its size goes into the log, so tests can wait for
            // "frame N".
            frames.push_back(data);
        }
        log.add("frame " + std::to_string(data.size()));
    }
    void onGatewayWriteDataWithTagComplete(VuViewerGWTCPCom&, const std::shared_ptr<TcpSocket>&, int64_t tag,
                                           uint64_t bytes) override {
        log.add("write " + std::to_string(tag) + " " + std::to_string(bytes));
    }
    void onGatewayConnectionEnded(VuViewerGWTCPCom&) override { log.add("ended"); }
    void onGatewayConnecting() override { log.add("connecting"); }
    void onGatewayConnected() override { log.add("connected"); }
    void onGatewayInfoReceived() override { log.add("info"); }
    void onGatewayPeerTCPConnectionStarted() override { log.add("tcp started"); }
    void onGatewayPeerTCPConnectionFailed() override { log.add("tcp failed"); }
    void onGatewayPeerNotAvailable() override { log.add("not available"); }
    // Logs each question, then answers "extend" while extensions is positive. fetch_sub returns
    // the old value, so with 2 the first two questions extend and the third ends the run.
    bool onGatewayPeerShouldTimeout() override {
        log.add("timeout?");
        return extensions.fetch_sub(1) > 0;
    }

    // The calls other than write completions, in order.
    std::vector<std::string> progress() const {
        std::vector<std::string> result;
        for (auto& line : log.lines()) {
            // Write completions are dropped, because their timing against the other calls is not
            // fixed.
            if (!line.starts_with("write ")) result.push_back(std::move(line));
        }
        return result;
    }
    std::shared_ptr<TcpSocket> socket() const {
        std::lock_guard lock(mutex);
        return pairedSocket;
    }

    EventLog log;
    // How many time-out questions are answered with "extend".
    std::atomic<int> extensions{0};
    mutable std::mutex mutex;
    std::vector<noxa::Bytes> frames;
    std::shared_ptr<TcpSocket> pairedSocket;
};

// The process's log lines, waitable: progress that no delegate call shows
// (the next connect attempt) is awaited by its log line.
class LogLines : public spdlog::sinks::base_sink<std::mutex> {
public:
    EventLog log;

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        // Only the unformatted payload is stored, so waits compare the exact message text.
        log.add(std::string(message.payload.data(), message.payload.size()));
    }
    void flush_() override {}
};

// The exact log line written for each connect attempt to the loopback port; counting it counts the
// attempts.
std::string connectingLine(uint16_t port) {
    return "VuViewerGWTCPCom::startConnection - Connecting to 127.0.0.1 and port: " + std::to_string(port);
}

// A 4-byte big-endian length, the prefix that comes before every frame on the stream.
noxa::Bytes lengthPrefix(uint32_t length) {
    noxa::Bytes prefix(4);
    noxa::storeBE32(prefix.data(), length);
    return prefix;
}

// A loopback port held by a socket of the test. Bound alone, it refuses
// connections; with `silent`, it listens with a full backlog, so that
// connection attempts are dropped and neither succeed nor fail until their
// time-out.
class LoopbackPort {
public:
    // Binding to port 0 lets the system choose a free loopback port, which getsockname then reads
    // back.
    explicit LoopbackPort(bool silent) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        // Without silent, the socket is bound but never listens, so connects are refused.
        if (!silent) return;
        ::listen(socket_, 0);
        ::connect(filler_, reinterpret_cast<sockaddr*>(&address), size);
    }
    ~LoopbackPort() {
        ::close(filler_);
        ::close(socket_);
    }
    // Zero until the constructor reads back the bound port.
    uint16_t port = 0;

private:
    // Both sockets are created in member initializers before the constructor body runs; filler_ is
    // connected only in the silent case, where it takes the single backlog slot.
    const int socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
};

class GatewayClientTest : public ::testing::Test {
protected:
    GatewayClientTest() {
        previousLogger = spdlog::default_logger();
        // Every logger call made during the test goes to logLines until the destructor restores
        // the previous logger.
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("gateway-test", logLines));
    }
    ~GatewayClientTest() override {
        // The client goes first, so it stops calling the recorder before anything else is torn
        // down.
        client.reset();
        recorder.reset();  // it holds the paired socket
        gateways.clear();
        agent.reset();
        // An empty synchronous task lets work already queued on the network thread finish before
        // the thread is destroyed.
        network->sync([] {});
        network.reset();
        spdlog::set_default_logger(previousLogger);
    }

    FakeGateway& gateway(FakeGateway::Script script) {
        // Each call listens on a new port. The gateway stays in the vector for the whole test, so
        // the returned reference remains valid even as more are added.
        gateways.push_back(FakeGateway::listen(*network, std::move(script)));
        return *gateways.back();
    }
    FakeAgent& startAgent() {
        agent = FakeAgent::listen(*network, *main);
        return *agent;
    }
    FakeGateway::Script connectingScript() const {
        FakeGateway::Script script;
        // One reply that pairs at once with this server id.
        script.openReplies = {"200 CONNECTED " + kServerID};
        return script;
    }
    void start(std::vector<RemoteConnectionData> candidates, std::string serverIDSignature = "",
               std::string publicKeySignature = "", std::string privateKey = "") {
        // Each call replaces client with a fresh instance bound to the current recorder. Looping
        // tests replace the recorder first, so that each case logs on its own.
        client = VuViewerGWTCPCom::initWithServerID(kServerID, recorder, std::move(candidates),
                                                    std::move(serverIDSignature), keys.publicKeyPEMBase64,
                                                    std::move(publicKeySignature), std::move(privateKey), *network);
        client->startConnection();
    }
    // Every notice of the run so far has been delivered.
    void settle() { network->sync([] {}); }

    // The one clock shared by the main queue and the network thread.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network = std::make_unique<platform::NetworkThread>(clock);
    std::shared_ptr<LogLines> logLines = std::make_shared<LogLines>();
    std::shared_ptr<spdlog::logger> previousLogger;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    fixtures::GatewayTestKeys keys;
    std::vector<std::shared_ptr<FakeGateway>> gateways;
    std::shared_ptr<FakeAgent> agent;
    std::shared_ptr<VuViewerGWTCPCom> client;
};

// Pairing through the gateway.

struct OpenCase {
    std::string serverIDSignature;
    std::string publicKeySignature;
    std::string openLine;
};

// COPEN carries the SSIGN part only when both signatures have non-blank text. An empty public-key
// signature, an empty server-id signature or a whitespace-only one gives the bare line.
TEST_F(GatewayClientTest, PairsThroughTheGatewayWithTheExactLines) {
    const std::vector<OpenCase> cases = {
        {"c2lnbmVkLWlk", "cGstc2ln", "COPEN srv42 SSIGN Noxa c2lnbmVkLWlk\r\n"},
        {"c2lnbmVkLWlk", "", "COPEN srv42\r\n"},
        {"", "cGstc2ln", "COPEN srv42\r\n"},
        {" \t", "cGstc2ln", "COPEN srv42\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.openLine + " for " + c.serverIDSignature + "/" + c.publicKeySignature);
        recorder = std::make_shared<Recorder>();
        FakeGateway::Script script;
        // Two WAIT replies come before the pairing reply, so the keep-alive handling is exercised
        // in every case.
        script.openReplies = {"200 WAIT", "200 WAIT", "200 CONNECTED " + kServerID};
        auto& relay = gateway(script);
        start({{"127.0.0.1", relay.port(), kGateway}}, c.serverIDSignature, c.publicKeySignature);
        ASSERT_TRUE(recorder->log.waitFor("paired gateway"));
        EXPECT_EQ(relay.lines(), (std::vector<std::string>{"SINFO srv42\n", c.openLine}));
        // The second line after the server information ("200 OK") passes
        // unremarked; the repeated "200 WAIT" is the gateway's keep-alive.
        EXPECT_EQ(recorder->progress(), (std::vector<std::string>{"connecting", "connected", "info", "tcp started",
                                                                  "waiting", "paired gateway"}));
        // Tag 0 is the SINFO line: 12 bytes, counting its newline. Tag 2 is the open line, 13
        // bytes in its bare form.
        EXPECT_TRUE(recorder->log.waitFor("write 0 12"));
        EXPECT_TRUE(recorder->log.waitFor("write 2 " + std::to_string(c.openLine.size())));
        // The current candidate is the gateway that paired.
        EXPECT_EQ(client->getCurrentConnectionData()->port, relay.port());
    }
}

TEST_F(GatewayClientTest, AnswersTheChallengeAndRelaysTheSessionStream) {
    auto& remote = startAgent();
    FakeGateway::Script script;
    // The open request is answered with a challenge, and only the answer to it brings the pairing
    // reply.
    script.openReplies = {"401 AUTH_REQ_CHLNG 9f3a77c0e1"};
    script.authReplies = {"200 CONNECTED " + kServerID};
    script.agentPort = remote.port();
    auto& relay = gateway(script);
    start({{"127.0.0.1", relay.port(), kGateway}}, "c2lnbmVkLWlk", "cGstc2ln", keys.privateKeyPEMBase64);

    ASSERT_TRUE(recorder->log.waitFor("paired gateway"));
    const auto lines = relay.lines();
    // SINFO, COPEN and CAUTH, in that order.
    ASSERT_EQ(lines.size(), 3u);
    const std::string& answer = lines[2];
    EXPECT_TRUE(answer.starts_with("CAUTH ")) << answer;
    EXPECT_TRUE(answer.ends_with(" " + keys.publicKeyPEMBase64 + " cGstc2ln\n")) << answer;
    // Unlike COPEN, the challenge answer ends in a bare newline.
    EXPECT_FALSE(answer.ends_with("\r\n"));
    EXPECT_EQ(relay.challengeVerified(), true);
    // The answer is written under tag 3.
    EXPECT_TRUE(recorder->log.waitFor("write 3 " + std::to_string(answer.size())));

    // Frames written to the paired socket reach the agent through the
    // relay, and the agent's frames come back one whole frame at a time.
    viewer::SocketFrameSink sink(recorder->socket(), client);
    auto encoder = viewer::VuPacketEncoder::initWithSocket(sink, 0, *main);
    const std::string hello = "<HELLO/>";
    ASSERT_TRUE(encoder->addBufferDirect(0x80000001, noxa::bytesOf(hello)));
    ASSERT_TRUE(remote.waitUntil([](const auto& packets) { return !packets.empty(); }));
    EXPECT_EQ(remote.received()[0].type, 0x80000001u);
    ASSERT_TRUE(remote.send(77, noxa::bytesOf("answer")));
    // The agent's packet comes back as a single frame, awaited by its size.
    ASSERT_TRUE(recorder->log.waitFor("frame 46"));
    auto decoder = viewer::VuPacketDecoder::init(*main);
    // AddStream deciphers the whole frame, and the packet is then decoded from the result.
    auto deciphered = decoder->AddStream(recorder->frames[0]);
    ASSERT_TRUE(deciphered);
    noxa::ByteView rest(*deciphered);
    const auto packet = decoder->decodePacket(rest);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->type, 77u);
    EXPECT_EQ(packet->data, noxa::Bytes(noxa::bytesOf("answer").begin(), noxa::bytesOf("answer").end()));
    encoder->stop();
    decoder->stop();
}

// Each case fails the candidate before anything is written: the gateway saw only SINFO and COPEN,
// and the viewer closes its socket. The first three cases differ in the challenge line; the last
// has a well-formed challenge but a key that cannot sign it.
TEST_F(GatewayClientTest, ChallengeThatCannotBeAnsweredFailsTheCandidateWithoutWriting) {
    struct Case {
        std::string challengeLine;
        std::string privateKey;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {"401 AUTH_REQ_CHLNG", keys.privateKeyPEMBase64, "Invalid data received..."},
        {"401 AUTH_REQ_CHLNG ", keys.privateKeyPEMBase64, "Missing data..."},
        {"401 AUTH_REQ_CHLNG  9f3a", keys.privateKeyPEMBase64, "Missing data..."},
        {"401 AUTH_REQ_CHLNG 9f3a", "bm90IGEga2V5", "Unable to sign data..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.challengeLine);
        recorder = std::make_shared<Recorder>();
        FakeGateway::Script script;
        script.openReplies = {c.challengeLine};
        auto& relay = gateway(script);
        start({{"127.0.0.1", relay.port(), kGateway}}, "", "", c.privateKey);
        ASSERT_TRUE(recorder->log.waitFor("ended"));
        EXPECT_TRUE(logLines->log.contains("VuViewerGWTCPCom::answerChallenge - " + c.logLine));
        EXPECT_EQ(relay.lines().size(), 2u) << "no CAUTH written";
        EXPECT_TRUE(relay.waitForViewerCloses());
    }
}

// The gateway's verdicts.

TEST_F(GatewayClientTest, EachErrorLineMovesToTheNextCandidateAndTheLastEndsTheRunOnce) {
    // Each error reply, coming after a keep-alive WAIT, fails its candidate. With two candidates
    // scripted the same way, both fail, each got exactly SINFO and COPEN, and ended is reported
    // only once. After the run ends, the current index is back at the first candidate.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"400 ERROR ADDING SERVER", "Received ERROR ADDING SERVER"},
        {"401 ERROR SSID ALREADY CONNECTED", "Received ERROR SSID ALREADY CONNECTED"},
        {"402 ERROR CONNECTING SERVER", "Received 402 ERROR CONNECTING SERVER"},
        {"403 DENIED", "Received Denied Connection"},
        {"403 UNAVAILABLE SERVER SESSIONS", "Agent is unavailable..."},
        {"404 GET LOST", "Connection dropped by gateway"},
    };
    for (const auto& [line, logText] : cases) {
        SCOPED_TRACE(line);
        recorder = std::make_shared<Recorder>();
        FakeGateway::Script script;
        script.openReplies = {"200 WAIT", line};
        auto& first = gateway(script);
        auto& second = gateway(script);
        start({{"127.0.0.1", first.port(), kGateway}, {"127.0.0.1", second.port(), kGateway}});
        ASSERT_TRUE(recorder->log.waitFor("ended"));
        ASSERT_TRUE(first.waitForViewerCloses());
        ASSERT_TRUE(second.waitForViewerCloses());
        settle();
        // The second failure must not report the end a second time.
        EXPECT_EQ(occurrences(recorder->log, "ended"), 1u);
        EXPECT_EQ(occurrences(recorder->log, "connecting"), 2u);
        EXPECT_EQ(first.lines().size(), 2u);
        EXPECT_EQ(second.lines().size(), 2u);
        EXPECT_TRUE(logLines->log.contains("VuViewerGWTCPCom::handleGatewayLine - " + logText));
        EXPECT_EQ(client->getCurrentConnectionData()->port, first.port()) << "index back at 0";
    }
}

// The SINFO reply decides before any COPEN. An AVAILABLE that is missing, 0 or "1 " means not
// available. With AVAILABLE of 1, a TCP that is missing or 0 means the TCP connection failed.
// Either way the run ends.
TEST_F(GatewayClientTest, ServerInformationThatRefusesTheAgentFailsTheCandidate) {
    struct Case {
        std::string information;
        std::vector<std::string> progress;
    };
    const std::vector<Case> cases = {
        {"<AVAILABLE>0</AVAILABLE><TCP>1</TCP>", {"connecting", "connected", "info", "not available", "ended"}},
        {"<TCP>1</TCP>", {"connecting", "connected", "info", "not available", "ended"}},
        {"<AVAILABLE>1 </AVAILABLE><TCP>1</TCP>", {"connecting", "connected", "info", "not available", "ended"}},
        // A pairing line for another server, read first, is taken as the
        // server information.
        {"200 CONNECTED other", {"connecting", "connected", "info", "not available", "ended"}},
        {"<AVAILABLE>1</AVAILABLE><TCP>0</TCP>", {"connecting", "connected", "info", "tcp failed", "ended"}},
        {"<AVAILABLE>1</AVAILABLE>", {"connecting", "connected", "info", "tcp failed", "ended"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.information);
        recorder = std::make_shared<Recorder>();
        FakeGateway::Script script = connectingScript();
        script.serverInformation = c.information;
        auto& relay = gateway(script);
        start({{"127.0.0.1", relay.port(), kGateway}});
        ASSERT_TRUE(recorder->log.waitFor("ended"));
        settle();
        EXPECT_EQ(recorder->progress(), c.progress);
        EXPECT_EQ(relay.lines(), (std::vector<std::string>{"SINFO srv42\n"})) << "no COPEN";
    }
}

TEST_F(GatewayClientTest, UnexpectedLineFailsTheCandidateOnlyWhenNoReplyIsAwaited) {
    // A line the gateway sends unasked while the reply to the open request
    // is still awaited is passed over.
    FakeGateway::Script patient;
    // The gateway is scripted without its second line after the server information.
    patient.secondLine.reset();
    patient.openReplies = {"200 SMSG hello", "200 CONNECTED " + kServerID};
    auto& first = gateway(patient);
    start({{"127.0.0.1", first.port(), kGateway}});
    ASSERT_TRUE(recorder->log.waitFor("paired gateway"));

    // An unknown reply to the open request leaves no read queued: the
    // candidate fails instead of waiting for nothing.
    recorder = std::make_shared<Recorder>();
    FakeGateway::Script confused;
    confused.openReplies = {"200 CONNECTED other"};
    auto& second = gateway(confused);
    start({{"127.0.0.1", second.port(), kGateway}});
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    // No pairing for this client, even though the reply reads as CONNECTED.
    EXPECT_EQ(occurrences(recorder->log, "paired gateway"), 0u);
    EXPECT_TRUE(logLines->log.contains(
        "VuViewerGWTCPCom::handleGatewayLine - Unexpected gateway line, no reply awaited: 200 CONNECTED other"));
}

// Direct pairing, the framed stream and the write counts.

TEST_F(GatewayClientTest, DirectPeerPairsAtConnectAndCountsTheFrameWrites) {
    auto& remote = startAgent();
    start({{"127.0.0.1", remote.port(), kDirect}});
    ASSERT_TRUE(recorder->log.waitFor("paired direct"));
    // A direct peer skips the gateway lines: only connecting and paired are reported.
    EXPECT_EQ(recorder->progress(), (std::vector<std::string>{"connecting", "paired direct"}));

    viewer::SocketFrameSink sink(recorder->socket(), client);
    auto encoder = viewer::VuPacketEncoder::initWithSocket(sink, 0, *main);
    ASSERT_TRUE(encoder->addBufferDirect(0x80000001, noxa::bytesOf("<HELLO/>")));
    ASSERT_TRUE(remote.waitUntil([](const auto& packets) { return !packets.empty(); }));
    // Each frame goes out in two writes: the 4-byte length under tag 0, then the body under the
    // packet type as its tag.
    EXPECT_TRUE(recorder->log.waitFor("write 0 4"));
    EXPECT_TRUE(recorder->log.waitFor("write " + std::to_string(0x80000001u) + " 48"));
    encoder->stop();

    // A completion reports the count registered under its tag; a tag with
    // none registered reports nothing.
    client->addPacket(1000, 9);
    EXPECT_EQ(client->remainingLengthForPacketWithTag(9), 1000u);
    EXPECT_EQ(client->remainingLengthForPacketWithTag(8), 0u);
    recorder->socket()->write(noxa::Bytes(10, 1), std::nullopt, 9);
    recorder->socket()->write(noxa::Bytes(10, 1), std::nullopt, 8);
    recorder->socket()->write(noxa::Bytes(10, 1), std::nullopt, 9);
    // Both 10-byte writes under tag 9 report the registered 1000, so the count is not used up by
    // the first completion. The tag-8 write reports nothing at all.
    ASSERT_TRUE(recorder->log.waitFor("write 9 1000", 2));
    EXPECT_FALSE(recorder->log.contains("write 8 10"));
}

TEST_F(GatewayClientTest, SessionConnectionRegistersItsFrameWritesWithTheClient) {
    // The connection needs an installed main queue; it is removed at the end, after the connection
    // is gone.
    platform::MainQueue::install(main);
    auto& remote = startAgent();
    start({{"127.0.0.1", remote.port(), kDirect}});
    ASSERT_TRUE(recorder->log.waitFor("paired direct"));
    viewer::VuConnectionReceivers receivers;
    receivers.gateway = client;
    // The connection is given the client as its gateway receiver, so its frame writes are counted
    // by the client.
    auto connection = viewer::VuConnection::initWithSocket(recorder->socket(), 0, true, std::move(receivers));
    connection->sendPacketWithType(96, std::string_view("hello!!"));
    ASSERT_TRUE(main->runUntil([&] { return !remote.receivedOfType(96).empty(); }, 5s));
    EXPECT_TRUE(recorder->log.waitFor("write 0 4"));
    // Again, a 4-byte length under tag 0 and the body under the packet type.
    EXPECT_TRUE(recorder->log.waitFor("write 96 47"));
    // The connection lets go of its codec on the main queue.
    connection.reset();
    main->drain();
    platform::MainQueue::install(nullptr);
}

TEST_F(GatewayClientTest, FramesAlternateStrictlyWithTheirLengths) {
    auto& relay = gateway(connectingScript());
    start({{"127.0.0.1", relay.port(), kGateway}});
    ASSERT_TRUE(recorder->log.waitFor("paired gateway"));
    // The first frame begins with what would be a length of 4: it is
    // handed over whole, and the next length is read after it.
    noxa::Bytes first = lengthPrefix(4);
    // Padding the first frame to kPlainHeaderSize makes it the shortest length that is accepted.
    first.resize(viewer::frame::kPlainHeaderSize, 0xab);
    noxa::Bytes stream = lengthPrefix(static_cast<uint32_t>(first.size()));
    stream.insert(stream.end(), first.begin(), first.end());
    const noxa::Bytes second(300, 0x5c);
    const noxa::Bytes secondPrefix = lengthPrefix(static_cast<uint32_t>(second.size()));
    stream.insert(stream.end(), secondPrefix.begin(), secondPrefix.end());
    stream.insert(stream.end(), second.begin(), second.end());
    relay.sendToViewer(stream);
    ASSERT_TRUE(recorder->log.waitFor("frame 300"));
    // The frames are filled under this mutex by delegate calls, so the comparison takes the lock
    // too.
    std::lock_guard lock(recorder->mutex);
    EXPECT_EQ(recorder->frames, (std::vector<noxa::Bytes>{first, second}));
}

TEST_F(GatewayClientTest, FrameLengthOutsideItsBoundsClosesTheConnection) {
    // 0, 4 and one below kPlainHeaderSize are too short; one past kSizeLimit and the largest
    // uint32 are too long. Each case must close the connection with no frame handed over and ended
    // reported once.
    const std::vector<uint32_t> lengths = {0, 4, viewer::frame::kPlainHeaderSize - 1, viewer::frame::kSizeLimit + 1,
                                           0xffffffffu};
    for (const uint32_t length : lengths) {
        SCOPED_TRACE(length);
        recorder = std::make_shared<Recorder>();
        auto& relay = gateway(connectingScript());
        start({{"127.0.0.1", relay.port(), kGateway}});
        ASSERT_TRUE(recorder->log.waitFor("paired gateway"));
        noxa::Bytes stream = lengthPrefix(length);
        // Enough bytes follow the prefix that a short length could be read as a whole frame, so
        // the close can only come from the bounds check.
        stream.resize(stream.size() + viewer::frame::kPlainHeaderSize + 4, 0);
        relay.sendToViewer(stream);
        ASSERT_TRUE(recorder->log.waitFor("ended"));
        EXPECT_TRUE(relay.waitForViewerCloses());
        settle();
        EXPECT_TRUE(recorder->frames.empty());
        EXPECT_EQ(occurrences(recorder->log, "ended"), 1u);
    }
}

// Time-outs.

TEST_F(GatewayClientTest, ReadTimeOutEndsTheRunUnlessTheDelegateExtendsIt) {
    // The read for the open reply times out at 45 s: after 44 s no question has been asked. Each
    // extension allows another 30 s before the next question. With n extensions the delegate is
    // asked n + 1 times, and the refused last question ends the run.
    for (const int extensions : {0, 1, 2}) {
        SCOPED_TRACE(extensions);
        recorder = std::make_shared<Recorder>();
        recorder->extensions = extensions;
        FakeGateway::Script silent;  // no reply to the open request
        auto& relay = gateway(silent);
        start({{"127.0.0.1", relay.port(), kGateway}});
        ASSERT_TRUE(relay.waitForLines(2));
        // The wait for the COPEN write, 13 bytes under tag 2, comes before the read for its reply
        // is queued.
        ASSERT_TRUE(recorder->log.waitFor("write 2 13"));
        settle();  // the open reply's read is queued and its time-out armed
        clock->advance(44s);
        settle();
        EXPECT_EQ(occurrences(recorder->log, "timeout?"), 0u);
        clock->advance(1s);
        for (int granted = 1; granted <= extensions; ++granted) {
            ASSERT_TRUE(recorder->log.waitFor("timeout?", size_t(granted)));
            settle();
            EXPECT_FALSE(recorder->log.contains("ended"));
            clock->advance(30s);
        }
        ASSERT_TRUE(recorder->log.waitFor("ended"));
        EXPECT_EQ(occurrences(recorder->log, "timeout?"), size_t(extensions + 1));
    }
}

// The first three candidates are skipped without a connect attempt. The silent port is then tried
// three times: 2 s for the direct peer, then 5 s for each of the two gateways. After the last
// time-out, ended is reported once, connecting never is, and the index returns to the first
// candidate, whose address is empty.
TEST_F(GatewayClientTest, ConnectTimeOutsWalkTheCandidatesToTheEnd) {
    LoopbackPort silent(true);
    // Missing addresses and ports are passed over; a direct peer gets 2 s,
    // a gateway 5 s.
    start({{"", 8080, kDirect},
           {"127.0.0.1", 0, kGateway},
           {"127.0.0.1", 70000, kGateway},
           {"127.0.0.1", silent.port, kDirect},
           {"127.0.0.1", silent.port, kGateway},
           {"127.0.0.1", silent.port, kGateway}});
    ASSERT_TRUE(logLines->log.waitFor(connectingLine(silent.port)));
    settle();
    // At 1999 ms there is still only one attempt; the next millisecond starts the second.
    clock->advance(1999ms);
    settle();
    EXPECT_EQ(occurrences(logLines->log, connectingLine(silent.port)), 1u);
    clock->advance(1ms);
    ASSERT_TRUE(logLines->log.waitFor(connectingLine(silent.port), 2));
    settle();
    // The gateway candidate holds out the full 5 s before the third attempt.
    clock->advance(4999ms);
    settle();
    EXPECT_EQ(occurrences(logLines->log, connectingLine(silent.port)), 2u);
    clock->advance(1ms);
    ASSERT_TRUE(logLines->log.waitFor(connectingLine(silent.port), 3));
    settle();
    clock->advance(5s);
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    settle();
    EXPECT_EQ(occurrences(recorder->log, "ended"), 1u);
    EXPECT_EQ(occurrences(recorder->log, "connecting"), 0u);
    EXPECT_EQ(client->getCurrentConnectionData()->ipAddress, "") << "index back at 0";
}

// The first gateway connects and then drops the pairing with an error. The connect time-out on the
// silent second candidate then ends the run instead of moving on, so the third gateway never
// receives a line.
TEST_F(GatewayClientTest, ConnectTimeOutEndsTheRunOnceACandidateHasConnected) {
    LoopbackPort silent(true);
    FakeGateway::Script dropping;
    dropping.openReplies = {"404 GET LOST"};
    auto& lost = gateway(dropping);
    auto& last = gateway(connectingScript());
    start({{"127.0.0.1", lost.port(), kGateway},
           {"127.0.0.1", silent.port, kGateway},
           {"127.0.0.1", last.port(), kGateway}});
    ASSERT_TRUE(lost.waitForViewerCloses());
    ASSERT_TRUE(logLines->log.waitFor(connectingLine(silent.port)));
    settle();
    clock->advance(5s);
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    settle();
    EXPECT_EQ(occurrences(recorder->log, "ended"), 1u);
    EXPECT_TRUE(last.lines().empty());
}

// The end of the run.

TEST_F(GatewayClientTest, RunEndsAtOnceWithoutCandidatesOrOnARefusedOne) {
    // An empty candidate list ends the run at once and leaves no current candidate.
    start({});
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    EXPECT_TRUE(logLines->log.contains("VuViewerGWTCPCom::startConnection - No connection data available!!!"));
    EXPECT_FALSE(client->getCurrentConnectionData());

    // The refusal ends the run without trying the gateway.
    LoopbackPort refusing(false);
    recorder = std::make_shared<Recorder>();
    auto& relay = gateway(connectingScript());
    start({{"127.0.0.1", refusing.port, kDirect}, {"127.0.0.1", relay.port(), kGateway}});
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    settle();
    EXPECT_TRUE(relay.lines().empty());
}

// A rejection reported by the login closes the paired gateway and pairs with the next one. The run
// ends only on disconnect, with one ended. A rejection that comes after the end does nothing, so
// the third gateway never sees a line.
TEST_F(GatewayClientTest, LoginRejectionMovesOnAndTheEndIsReportedOnce) {
    auto& first = gateway(connectingScript());
    auto& second = gateway(connectingScript());
    auto& third = gateway(connectingScript());
    start({{"127.0.0.1", first.port(), kGateway},
           {"127.0.0.1", second.port(), kGateway},
           {"127.0.0.1", third.port(), kGateway}});
    ASSERT_TRUE(recorder->log.waitFor("paired gateway"));

    // The login rejects from a thread of its own.
    std::thread login([this] { client->handleConnectionFailed(); });
    // The join ensures the rejection call has returned before its effects are awaited.
    login.join();
    ASSERT_TRUE(first.waitForViewerCloses());
    ASSERT_TRUE(recorder->log.waitFor("paired gateway", 2));
    EXPECT_EQ(client->getCurrentConnectionData()->port, second.port());
    EXPECT_FALSE(recorder->log.contains("ended"));

    client->disconnect();
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    // A late rejection after the end starts nothing more.
    client->handleConnectionFailed();
    settle();
    EXPECT_EQ(occurrences(recorder->log, "ended"), 1u);
    EXPECT_TRUE(third.lines().empty());
}

}  // namespace
