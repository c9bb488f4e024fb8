/*
 * Runs a VuViewerGWTCPCom client against fake gateways, a fake agent and raw loopback ports, all
 * served by one NetworkThread that shares a FakeClock with a headless main queue, so time-outs
 * fire only when a test advances the clock. Each test builds a candidate list and calls start. It
 * then waits on the Recorder's log of delegate calls, or on the client's own log output captured
 * by LogLines, to see how the client walked the candidates. The Recorder also installs itself as
 * the frame receiver at pairing, so frames from the paired socket can be checked, held and
 * resumed. The fixture's destructor tears everything down in a fixed order and restores the
 * previous default logger.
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
#include "viewer/codec/FrameFormat.h"
#include "viewer/connection/SocketFrameSink.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/codec/VuPacketDecoder.h"
#include "viewer/codec/VuPacketEncoder.h"
#include "viewer/gateway/VuViewerGWTCPCom.h"

using namespace std::chrono_literals;
using fixtures::FakeAgent;
using fixtures::FakeGateway;
using platform::TcpSocket;
using sockettest::EventLog;
using viewer::RemoteConnectionData;
using viewer::VuViewerGWTCPCom;

namespace {

// The expected wire lines below spell this ID out, as in "SINFO srv42\n" and "COPEN srv42\r\n", so
// changing it means changing those literals and the byte counts derived from them.
const std::string kServerID = "srv42";
// Candidate kinds, passed as the third field of each RemoteConnectionData: one pairs through a
// gateway's SINFO/COPEN exchange, the other pairs as soon as the TCP connect succeeds.
constexpr uint32_t kGateway = RemoteConnectionData::kThroughGateway;
constexpr uint32_t kDirect = RemoteConnectionData::kDirectPeer;

// Counts whole-line matches in a snapshot of the log. Tests use it to prove a call came exactly
// once, such as a single "ended" after several candidates failed.
size_t occurrences(const EventLog& log, const std::string& line) {
    const auto all = log.lines();
    return static_cast<size_t>(std::count(all.begin(), all.end(), line));
}

// Every delegate call as one line of text, and the frames handed over to
// the frame receiver it names at the pairing.
class Recorder : public viewer::VuViewerGWTCPComDelegate {
public:
    void onGatewayWaitingForPeer(VuViewerGWTCPCom&) override { log.add("waiting"); }
    // The socket is stored under the mutex because socket() reads it from the test thread. The
    // frame receiver is set before the "paired" line is logged, so a test that waits for that line
    // and then sends frames finds the receiver already in place.
    void onGatewayPeerConnectionEstablished(VuViewerGWTCPCom& client, const std::shared_ptr<TcpSocket>& socket,
                                            bool isP2P) override {
        {
            std::lock_guard lock(mutex);
            pairedSocket = socket;
        }
        client.setFrameReceiver(frameReceiver);
        log.add(isP2P ? "paired direct" : "paired gateway");
    }
    // Byte counts are logged but dropped by progress(), so that exact sequence comparisons do not
    // depend on them.
    void onGatewayDataAvailable(VuViewerGWTCPCom&, uint64_t byteCount) override {
        log.add("received " + std::to_string(byteCount));
    }
    // Tests wait on these lines to learn what reached the wire. For example, "write 0 12" is the
    // 12-byte "SINFO srv42\n" written under tag 0, and "write 2 13" is "COPEN srv42\r\n" under tag
    // 2.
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
    // fetch_sub returns the value before the decrement, so the answer is "extend" while that value
    // was positive. With extensions at 2, the calls see 2, 1 and 0 and answer true, true and
    // false, which gives three questions in all before the run ends.
    bool onGatewayPeerShouldTimeout() override {
        log.add("timeout?");
        return extensions.fetch_sub(1) > 0;
    }

    // The calls other than write completions and byte counts, and the
    // frames, in order.
    std::vector<std::string> progress() const {
        std::vector<std::string> result;
        for (auto& line : log.lines()) {
            if (!line.starts_with("write ") && !line.starts_with("received ")) result.push_back(std::move(line));
        }
        return result;
    }
    std::shared_ptr<TcpSocket> socket() const {
        std::lock_guard lock(mutex);
        return pairedSocket;
    }

    // Written from whichever thread makes a delegate call and read by the test thread, which
    // blocks in waitFor until a line, or a given count of it, appears.
    EventLog log;
    // How many time-out questions are answered with "extend".
    std::atomic<int> extensions{0};
    // Guards frames, pairedSocket and heldSource. It is mutable so that the const socket() can
    // lock it.
    mutable std::mutex mutex;
    // Every frame handed to the receiver, in the order the client delivered them.
    std::vector<noxa::Bytes> frames;
    std::shared_ptr<TcpSocket> pairedSocket;
    // The next frame holds the stream; its source is kept for the resume.
    std::atomic<bool> holdNext{false};
    std::weak_ptr<viewer::FrameSource> heldSource;

private:
    // The receiver the client gets at pairing. It refers back to the Recorder that owns it through
    // frameReceiver, so it never outlives the Recorder's fields.
    class Frames final : public viewer::FrameReceiver {
    public:
        explicit Frames(Recorder& recorder) : recorder_(recorder) {}
        // exchange(false) consumes the hold request, so only one frame is held per request. When
        // holding, the weak source is kept for the later resume and Hold is returned. The frame is
        // pushed under the lock before its line is logged, so a test that sees "frame N" also
        // finds the frame in frames.
        viewer::FrameFlow ProcessRawPacket(noxa::Bytes frame, std::weak_ptr<viewer::FrameSource> source) override {
            const size_t size = frame.size();
            const bool hold = recorder_.holdNext.exchange(false);
            {
                std::lock_guard lock(recorder_.mutex);
                recorder_.frames.push_back(std::move(frame));
                if (hold) recorder_.heldSource = std::move(source);
            }
            recorder_.log.add("frame " + std::to_string(size));
            return hold ? viewer::FrameFlow::Hold : viewer::FrameFlow::ReadOn;
        }
        // Logged so that a test can show the client asks for held packets before it reads the next
        // frame. ReadOn lets the stream continue.
        viewer::FrameFlow ProcessHeldPackets() override {
            recorder_.log.add("held packets");
            return viewer::FrameFlow::ReadOn;
        }

    private:
        Recorder& recorder_;
    };
    // Built with *this during member initialization; Frames only stores the reference, so the not
    // yet finished Recorder is never used here.
    const std::shared_ptr<Frames> frameReceiver = std::make_shared<Frames>(*this);
};

// The process's log lines, waitable: progress that no delegate call shows
// (the next connect attempt) is awaited by its log line.
class LogLines : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Receives the bare payload of each log message, without level or pattern, so tests can match
    // exact text such as "VuViewerGWTCPCom::answerChallenge - Missing data...".
    EventLog log;

protected:
    // base_sink<std::mutex> serializes calls here, and EventLog carries the line over to the
    // waiting test thread.
    void sink_it_(const spdlog::details::log_msg& message) override {
        log.add(std::string(message.payload.data(), message.payload.size()));
    }
    void flush_() override {}
};

// The exact text startConnection logs for each connect attempt. Counting it shows each new
// attempt, including attempts that end in a time-out before any delegate call is made.
std::string connectingLine(uint16_t port) {
    return "VuViewerGWTCPCom::startConnection - Connecting to 127.0.0.1 and port: " + std::to_string(port);
}

// The four-byte big-endian length that precedes each frame on the stream; for example, 300 becomes
// the bytes 00 00 01 2C.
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
    // Binding with port 0 lets the kernel pick a free port, which getsockname then reads back into
    // port. The refusing variant returns before listen, so it only binds.
    explicit LoopbackPort(bool silent) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        if (!silent) return;
        ::listen(socket_, 0);
        ::connect(filler_, reinterpret_cast<sockaddr*>(&address), size);
    }
    ~LoopbackPort() {
        ::close(filler_);
        ::close(socket_);
    }
    // The kernel-chosen port in host byte order, and 0 until the constructor has bound the socket.
    uint16_t port = 0;

private:
    // Both sockets are created in member initializers, so they exist before the constructor body
    // binds and connects them.
    const int socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
};

class GatewayClientTest : public ::testing::Test {
protected:
    // Routes all default-logger output into logLines for the fixture's lifetime. The previous
    // logger is kept so the destructor can put it back.
    GatewayClientTest() {
        previousLogger = spdlog::default_logger();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("gateway-test", logLines));
    }
    // The client goes first so it stops issuing work, then the recorder with the paired socket,
    // then the fakes. network->sync runs an empty task and waits, so queued work finishes before
    // the thread is destroyed. The logger is restored last, so log lines from teardown still land
    // in logLines.
    ~GatewayClientTest() override {
        client.reset();
        recorder.reset();  // it holds the paired socket
        gateways.clear();
        agent.reset();
        network->sync([] {});
        network.reset();
        spdlog::set_default_logger(previousLogger);
    }

    // Each call starts another listening gateway on the network thread. The returned reference
    // stays valid as the vector grows, because the vector holds shared pointers rather than the
    // gateways themselves.
    FakeGateway& gateway(FakeGateway::Script script) {
        gateways.push_back(FakeGateway::listen(*network, std::move(script)));
        return *gateways.back();
    }
    // The agent listens on the network thread and is also given the main queue.
    FakeAgent& startAgent() {
        agent = FakeAgent::listen(*network, *main);
        return *agent;
    }
    // A gateway whose only reply to COPEN is the pairing line for kServerID, so the client pairs
    // right after the open request.
    FakeGateway::Script connectingScript() const {
        FakeGateway::Script script;
        script.openReplies = {"200 CONNECTED " + kServerID};
        return script;
    }
    // The public key always comes from the test key pair. Calling start again replaces the client,
    // so a test that reuses the fixture swaps in a new recorder first; the new client then reports
    // into a fresh log.
    void start(std::vector<RemoteConnectionData> candidates, std::string serverIDSignature = "",
               std::string publicKeySignature = "", std::string privateKey = "") {
        client = VuViewerGWTCPCom::initWithServerID(kServerID, recorder, std::move(candidates),
                                                    std::move(serverIDSignature), keys.publicKeyPEMBase64,
                                                    std::move(publicKeySignature), std::move(privateKey), *network);
        client->startConnection();
    }
    // Every notice of the run so far has been delivered.
    void settle() { network->sync([] {}); }

    // One fake clock drives both the main queue and the network thread, so no time-out fires until
    // a test advances it.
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
    // Used only as the test name suffix and by PrintTo.
    const char* name;
    std::string serverIDSignature;
    std::string publicKeySignature;
    // The exact open line the gateway must receive as the client's second line.
    std::string openLine;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class GatewayOpenLine : public GatewayClientTest, public testing::WithParamInterface<OpenCase> {};

// The gateway answers the open request with two WAITs before pairing, and the client must still
// write nothing more than the SINFO and COPEN lines.
TEST_P(GatewayOpenLine, PairsThroughTheGatewayWithTheExactLines) {
    const OpenCase& c = GetParam();
    FakeGateway::Script script;
    script.openReplies = {"200 WAIT", "200 WAIT", "200 CONNECTED " + kServerID};
    auto& relay = gateway(script);
    start({{"127.0.0.1", relay.port(), kGateway}}, c.serverIDSignature, c.publicKeySignature);
    ASSERT_TRUE(recorder->log.waitFor("paired gateway"));
    EXPECT_EQ(relay.lines(), (std::vector<std::string>{"SINFO srv42\n", c.openLine}));
    // The second line after the server information ("200 OK") passes
    // unremarked; the repeated "200 WAIT" is the gateway's keep-alive.
    EXPECT_EQ(recorder->progress(), (std::vector<std::string>{"connecting", "connected", "info", "tcp started",
                                                              "waiting", "paired gateway"}));
    // Tag 0 carries the 12-byte SINFO line; tag 2 carries the open line, whose length depends on
    // the case, for example 13 bytes for "COPEN srv42\r\n".
    EXPECT_TRUE(recorder->log.waitFor("write 0 12"));
    EXPECT_TRUE(recorder->log.waitFor("write 2 " + std::to_string(c.openLine.size())));
    // The current connection data is the candidate that paired.
    EXPECT_EQ(client->getCurrentConnectionData()->port, relay.port());
}

// Across these cases, the SSIGN part is appended only when both signatures are present and the
// server ID signature is not just whitespace; otherwise the plain open line is sent.
INSTANTIATE_TEST_SUITE_P(
    Signatures, GatewayOpenLine,
    testing::Values(OpenCase{"BothSignatures", "c2lnbmVkLWlk", "cGstc2ln", "COPEN srv42 SSIGN Noxa c2lnbmVkLWlk\r\n"},
                    OpenCase{"NoPublicKeySignature", "c2lnbmVkLWlk", "", "COPEN srv42\r\n"},
                    OpenCase{"NoServerIdSignature", "", "cGstc2ln", "COPEN srv42\r\n"},
                    OpenCase{"BlankServerIdSignature", " \t", "cGstc2ln", "COPEN srv42\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The open request draws a challenge, the client answers with CAUTH, and the gateway then relays
// the session between the viewer and the agent at agentPort.
TEST_F(GatewayClientTest, AnswersTheChallengeAndRelaysTheSessionStream) {
    auto& remote = startAgent();
    FakeGateway::Script script;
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
    // The answer line ends with the base64 public key and the public-key signature, and is
    // terminated by a bare "\n" rather than the "\r\n" of COPEN.
    EXPECT_TRUE(answer.ends_with(" " + keys.publicKeyPEMBase64 + " cGstc2ln\n")) << answer;
    EXPECT_FALSE(answer.ends_with("\r\n"));
    EXPECT_EQ(relay.challengeVerified(), true);
    // The CAUTH line is written under tag 3.
    EXPECT_TRUE(recorder->log.waitFor("write 3 " + std::to_string(answer.size())));

    // Frames written to the paired socket reach the agent through the
    // relay, and the agent's frames come back one whole frame at a time.
    viewer::SocketFrameSink sink(recorder->socket(), client);
    // The encoder writes through the paired socket, with the client passed to the sink.
    auto encoder = viewer::VuPacketEncoder::initWithSocket(sink, 0, *main);
    const std::string hello = "<HELLO/>";
    ASSERT_TRUE(encoder->addBufferDirect(0x80000001, noxa::bytesOf(hello)));
    ASSERT_TRUE(remote.waitUntil([](const auto& packets) { return !packets.empty(); }));
    EXPECT_EQ(remote.received()[0].type, 0x80000001u);
    ASSERT_TRUE(remote.send(77, noxa::bytesOf("answer")));
    // The agent's six-byte payload arrives as a single 46-byte frame, because the receiver is
    // handed whole frames only.
    ASSERT_TRUE(recorder->log.waitFor("frame 46"));
    auto decoder = viewer::VuPacketDecoder::init(*main);
    // AddStream turns the raw frame into packet bytes, and decodePacket reads one packet from the
    // front of them.
    auto deciphered = decoder->AddStream(recorder->frames[0]);
    ASSERT_TRUE(deciphered);
    noxa::ByteView rest(*deciphered);
    const auto packet = decoder->decodePacket(rest);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->type, 77u);
    EXPECT_EQ(packet->data, noxa::bytesCopyOf("answer"));
    // Both codecs were created against the main queue and are stopped before the fixture tears it
    // down.
    encoder->stop();
    decoder->stop();
}

struct ChallengeCase {
    const char* name;
    std::string challengeLine;
    // The key used; empty for the test key pair's private key.
    std::string privateKey;
    std::string logLine;
};

void PrintTo(const ChallengeCase& c, std::ostream* os) { *os << c.name; }

class UnanswerableChallenge : public GatewayClientTest, public testing::WithParamInterface<ChallengeCase> {};

// With a single candidate, an unanswerable challenge ends the run. The gateway then holds only its
// two lines and sees the viewer close its socket.
TEST_P(UnanswerableChallenge, FailsTheCandidateWithoutWriting) {
    const ChallengeCase& c = GetParam();
    FakeGateway::Script script;
    script.openReplies = {c.challengeLine};
    auto& relay = gateway(script);
    start({{"127.0.0.1", relay.port(), kGateway}}, "", "", c.privateKey.empty() ? keys.privateKeyPEMBase64 : c.privateKey);
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    EXPECT_TRUE(logLines->log.contains("VuViewerGWTCPCom::answerChallenge - " + c.logLine));
    EXPECT_EQ(relay.lines().size(), 2u) << "no CAUTH written";
    EXPECT_TRUE(relay.waitForViewerCloses());
}

// A challenge token that is absent, empty or preceded by two spaces is rejected before signing; a
// private key that cannot sign fails at signing.
INSTANTIATE_TEST_SUITE_P(
    Challenges, UnanswerableChallenge,
    testing::Values(ChallengeCase{"NoChallenge", "401 AUTH_REQ_CHLNG", "", "Invalid data received..."},
                    ChallengeCase{"EmptyChallenge", "401 AUTH_REQ_CHLNG ", "", "Missing data..."},
                    ChallengeCase{"ChallengeAfterTwoSpaces", "401 AUTH_REQ_CHLNG  9f3a", "", "Missing data..."},
                    ChallengeCase{"KeyThatCannotSign", "401 AUTH_REQ_CHLNG 9f3a", "bm90IGEga2V5",
                                  "Unable to sign data..."}),
    [](const auto& info) { return std::string(info.param.name); });

// The gateway's verdicts.

struct ErrorLineCase {
    const char* name;
    std::string line;
    std::string logText;
};

void PrintTo(const ErrorLineCase& c, std::ostream* os) { *os << c.name; }

class GatewayErrorLine : public GatewayClientTest, public testing::WithParamInterface<ErrorLineCase> {};

// Both gateways send WAIT and then the same error line. The client tries each candidate once,
// sending no more than SINFO and COPEN to each, and reports "ended" once, after the last one
// fails.
TEST_P(GatewayErrorLine, MovesToTheNextCandidateAndTheLastEndsTheRunOnce) {
    const ErrorLineCase& c = GetParam();
    FakeGateway::Script script;
    script.openReplies = {"200 WAIT", c.line};
    auto& first = gateway(script);
    auto& second = gateway(script);
    start({{"127.0.0.1", first.port(), kGateway}, {"127.0.0.1", second.port(), kGateway}});
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    ASSERT_TRUE(first.waitForViewerCloses());
    ASSERT_TRUE(second.waitForViewerCloses());
    settle();
    EXPECT_EQ(occurrences(recorder->log, "ended"), 1u);
    EXPECT_EQ(occurrences(recorder->log, "connecting"), 2u);
    EXPECT_EQ(first.lines().size(), 2u);
    EXPECT_EQ(second.lines().size(), 2u);
    EXPECT_TRUE(logLines->log.contains("VuViewerGWTCPCom::handleGatewayLine - " + c.logText));
    // After the run ends, the candidate index is reset, so the current data is the first candidate
    // again.
    EXPECT_EQ(client->getCurrentConnectionData()->port, first.port()) << "index back at 0";
}

// Each reply has its own log text, and a 4xx reply not listed here falls through to "Connection
// dropped by gateway".
INSTANTIATE_TEST_SUITE_P(
    ErrorLines, GatewayErrorLine,
    testing::Values(ErrorLineCase{"ErrorAddingServer", "400 ERROR ADDING SERVER", "Received ERROR ADDING SERVER"},
                    ErrorLineCase{"AlreadyConnected", "401 ERROR SSID ALREADY CONNECTED",
                                  "Received ERROR SSID ALREADY CONNECTED"},
                    ErrorLineCase{"ErrorConnectingServer", "402 ERROR CONNECTING SERVER",
                                  "Received 402 ERROR CONNECTING SERVER"},
                    ErrorLineCase{"Denied", "403 DENIED", "Received Denied Connection"},
                    ErrorLineCase{"NoServerSessions", "403 UNAVAILABLE SERVER SESSIONS", "Agent is unavailable..."},
                    ErrorLineCase{"UnknownError", "404 GET LOST", "Connection dropped by gateway"}),
    [](const auto& info) { return std::string(info.param.name); });

struct InformationCase {
    const char* name;
    std::string information;
    std::vector<std::string> progress;
};

void PrintTo(const InformationCase& c, std::ostream* os) { *os << c.name; }

class RefusingInformation : public GatewayClientTest, public testing::WithParamInterface<InformationCase> {};

TEST_P(RefusingInformation, FailsTheCandidate) {
    const InformationCase& c = GetParam();
    FakeGateway::Script script = connectingScript();
    // Replaces the server information the gateway sends after SINFO; the client must reject it
    // before it writes COPEN.
    script.serverInformation = c.information;
    auto& relay = gateway(script);
    start({{"127.0.0.1", relay.port(), kGateway}});
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    settle();
    EXPECT_EQ(recorder->progress(), c.progress);
    EXPECT_EQ(relay.lines(), (std::vector<std::string>{"SINFO srv42\n"})) << "no COPEN";
}

// Availability is refused when the AVAILABLE value is anything other than exactly 1, including "1
// " with a trailing space or a missing tag.
const std::vector<std::string> kNotAvailable = {"connecting", "connected", "info", "not available", "ended"};
// Once the server is available, a TCP value other than 1, or a missing TCP tag, reports a failed
// TCP start instead.
const std::vector<std::string> kTcpFailed = {"connecting", "connected", "info", "tcp failed", "ended"};

INSTANTIATE_TEST_SUITE_P(
    ServerInformation, RefusingInformation,
    testing::Values(InformationCase{"NotAvailable", "<AVAILABLE>0</AVAILABLE><TCP>1</TCP>", kNotAvailable},
                    InformationCase{"AvailabilityMissing", "<TCP>1</TCP>", kNotAvailable},
                    InformationCase{"AvailabilityWithSpace", "<AVAILABLE>1 </AVAILABLE><TCP>1</TCP>", kNotAvailable},
                    // A pairing line for another server, read first, is taken
                    // as the server information.
                    InformationCase{"PairingLineOfAnotherServer", "200 CONNECTED other", kNotAvailable},
                    InformationCase{"NoTcp", "<AVAILABLE>1</AVAILABLE><TCP>0</TCP>", kTcpFailed},
                    InformationCase{"TcpMissing", "<AVAILABLE>1</AVAILABLE>", kTcpFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GatewayClientTest, UnexpectedLineFailsTheCandidateOnlyWhenNoReplyIsAwaited) {
    // A line the gateway sends unasked while the reply to the open request
    // is still awaited is passed over.
    FakeGateway::Script patient;
    // Without the second line, the unasked SMSG line is the first thing the client reads while it
    // awaits the open reply.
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
    EXPECT_EQ(occurrences(recorder->log, "paired gateway"), 0u);
    EXPECT_TRUE(logLines->log.contains(
        "VuViewerGWTCPCom::handleGatewayLine - Unexpected gateway line, no reply awaited: 200 CONNECTED other"));
}

// Direct pairing, the framed stream and the write counts.

TEST_F(GatewayClientTest, DirectPeerPairsAtConnectAndCountsTheFrameWrites) {
    // A direct candidate needs no gateway exchange: the only calls are "connecting" and "paired
    // direct".
    auto& remote = startAgent();
    start({{"127.0.0.1", remote.port(), kDirect}});
    ASSERT_TRUE(recorder->log.waitFor("paired direct"));
    EXPECT_EQ(recorder->progress(), (std::vector<std::string>{"connecting", "paired direct"}));

    viewer::SocketFrameSink sink(recorder->socket(), client);
    auto encoder = viewer::VuPacketEncoder::initWithSocket(sink, 0, *main);
    ASSERT_TRUE(encoder->addBufferDirect(0x80000001, noxa::bytesOf("<HELLO/>")));
    ASSERT_TRUE(remote.waitUntil([](const auto& packets) { return !packets.empty(); }));
    // Each frame goes out as two writes: the 4-byte length under tag 0, then the 48-byte frame
    // under the packet type as its tag.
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
    ASSERT_TRUE(recorder->log.waitFor("write 9 1000", 2));
    EXPECT_FALSE(recorder->log.contains("write 8 10"));
}

TEST_F(GatewayClientTest, SessionConnectionRegistersItsFrameWritesWithTheClient) {
    // VuConnection works through the installed main queue, so the queue is installed before the
    // connection exists and uninstalled only after it is gone.
    platform::MainQueue::install(main);
    auto& remote = startAgent();
    start({{"127.0.0.1", remote.port(), kDirect}});
    ASSERT_TRUE(recorder->log.waitFor("paired direct"));
    viewer::VuConnectionReceivers receivers;
    receivers.gateway = client;
    auto connection = viewer::VuConnection::initWithSocket(recorder->socket(), 0, true, std::move(receivers));
    connection->sendPacketWithType(96, std::string_view("hello!!"));
    // Pumps the main queue until the agent has a type-96 packet, giving up after the stated limit.
    ASSERT_TRUE(main->runUntil([&] { return !remote.receivedOfType(96).empty(); }, 5s));
    EXPECT_TRUE(recorder->log.waitFor("write 0 4"));
    // The connection writes the length and the frame as separate tagged writes, just as the
    // encoder does.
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
    // The frame is its length prefix of 4 padded with 0xab to a full plain header. If the client
    // read that inner 4 as the next length, the frames delivered would differ from first and
    // second.
    first.resize(viewer::frame::kPlainHeaderSize, 0xab);
    noxa::Bytes stream = lengthPrefix(static_cast<uint32_t>(first.size()));
    stream.insert(stream.end(), first.begin(), first.end());
    const noxa::Bytes second(300, 0x5c);
    const noxa::Bytes secondPrefix = lengthPrefix(static_cast<uint32_t>(second.size()));
    stream.insert(stream.end(), secondPrefix.begin(), secondPrefix.end());
    stream.insert(stream.end(), second.begin(), second.end());
    relay.sendToViewer(stream);
    ASSERT_TRUE(recorder->log.waitFor("frame 300"));
    // Frames are appended on another thread, so they are compared under the recorder's lock.
    std::lock_guard lock(recorder->mutex);
    EXPECT_EQ(recorder->frames, (std::vector<noxa::Bytes>{first, second}));
}

// A receiver busy with slow work holds the stream instead of blocking the
// network thread: the next frame stays in the socket until it resumes.
TEST_F(GatewayClientTest, AHeldStreamReadsTheNextFrameOnlyAfterTheResume) {
    auto& relay = gateway(connectingScript());
    start({{"127.0.0.1", relay.port(), kGateway}});
    ASSERT_TRUE(recorder->log.waitFor("paired gateway"));
    // Set before the stream is sent, so the first frame, of 100 bytes, is the one held.
    recorder->holdNext = true;
    noxa::Bytes stream;
    for (const size_t size : {size_t(100), size_t(300)}) {
        const noxa::Bytes prefix = lengthPrefix(static_cast<uint32_t>(size));
        stream.insert(stream.end(), prefix.begin(), prefix.end());
        stream.resize(stream.size() + size, 0x5c);
    }
    relay.sendToViewer(stream);
    ASSERT_TRUE(recorder->log.waitFor("frame 100"));
    // Lets the network thread finish any pending work, so a missing "frame 300" shows the read is
    // really held and not merely late.
    settle();
    EXPECT_FALSE(recorder->log.contains("frame 300"));
    std::shared_ptr<viewer::FrameSource> source;
    {
        std::lock_guard lock(recorder->mutex);
        source = recorder->heldSource.lock();
    }
    ASSERT_TRUE(source);
    // Resuming makes the client ask for held packets first and only then read the 300-byte frame,
    // which the position check below confirms.
    source->resumeFrames();
    ASSERT_TRUE(recorder->log.waitFor("frame 300"));
    const auto progress = recorder->progress();
    const auto held = std::find(progress.begin(), progress.end(), "held packets");
    EXPECT_LT(held - progress.begin(), std::find(progress.begin(), progress.end(), "frame 300") - progress.begin());
}

struct FrameLengthCase {
    const char* name;
    uint32_t length;
};

void PrintTo(const FrameLengthCase& c, std::ostream* os) { *os << c.name; }

class FrameLengthOutOfBounds : public GatewayClientTest, public testing::WithParamInterface<FrameLengthCase> {};

TEST_P(FrameLengthOutOfBounds, ClosesTheConnection) {
    auto& relay = gateway(connectingScript());
    start({{"127.0.0.1", relay.port(), kGateway}});
    ASSERT_TRUE(recorder->log.waitFor("paired gateway"));
    noxa::Bytes stream = lengthPrefix(GetParam().length);
    // A header plus four zero bytes follow the prefix, so bytes are already present behind each
    // rejected length.
    stream.resize(stream.size() + viewer::frame::kPlainHeaderSize + 4, 0);
    relay.sendToViewer(stream);
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    EXPECT_TRUE(relay.waitForViewerCloses());
    settle();
    EXPECT_TRUE(recorder->frames.empty());
    EXPECT_EQ(occurrences(recorder->log, "ended"), 1u);
}

// Lengths of 0, 4 and one below the plain header size are too short, and anything above kSizeLimit
// up to 0xffffffff is too long; each one closes the connection without handing over a frame.
INSTANTIATE_TEST_SUITE_P(Lengths, FrameLengthOutOfBounds,
                         testing::Values(FrameLengthCase{"Zero", 0}, FrameLengthCase{"JustALength", 4},
                                         FrameLengthCase{"ShorterThanAHeader", viewer::frame::kPlainHeaderSize - 1},
                                         FrameLengthCase{"AboveTheLimit", viewer::frame::kSizeLimit + 1},
                                         FrameLengthCase{"Largest", 0xffffffffu}),
                         [](const auto& info) { return std::string(info.param.name); });

// Time-outs.

class ReadTimeOut : public GatewayClientTest, public testing::WithParamInterface<int> {};

TEST_P(ReadTimeOut, EndsTheRunUnlessTheDelegateExtendsIt) {
    const int extensions = GetParam();
    recorder->extensions = extensions;
    // A default script never answers the open request, so the client's read for the open reply is
    // left waiting.
    FakeGateway::Script silent;  // no reply to the open request
    auto& relay = gateway(silent);
    start({{"127.0.0.1", relay.port(), kGateway}});
    ASSERT_TRUE(relay.waitForLines(2));
    ASSERT_TRUE(recorder->log.waitFor("write 2 13"));
    settle();  // the open reply's read is queued and its time-out armed
    // At 44 s the delegate has not been asked, and at 45 s it is asked for the first time. Each
    // extension then adds 30 s before the next question.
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
    // For example, with 2 extensions the questions come at 45 s, 75 s and 105 s, and the third
    // answer, false, ends the run.
    EXPECT_EQ(occurrences(recorder->log, "timeout?"), size_t(extensions + 1));
}

INSTANTIATE_TEST_SUITE_P(Extensions, ReadTimeOut, testing::Values(0, 1, 2),
                         [](const auto& info) { return "Extended" + std::to_string(info.param) + "Times"; });

TEST_F(GatewayClientTest, ConnectTimeOutsWalkTheCandidatesToTheEnd) {
    // Its full backlog leaves each connect attempt to it hanging until the client's own time-out.
    LoopbackPort silent(true);
    // Missing addresses and ports are passed over; a direct peer gets 2 s,
    // a gateway 5 s.
    start({{"", 8080, kDirect},
           {"127.0.0.1", 0, kGateway},
           {"127.0.0.1", 70000, kGateway},
           {"127.0.0.1", silent.port, kDirect},
           {"127.0.0.1", silent.port, kGateway},
           {"127.0.0.1", silent.port, kGateway}});
    // The direct candidate's attempt starts first. Advancing 1999 ms leaves it alone, and the
    // 2000th millisecond starts the next attempt.
    ASSERT_TRUE(logLines->log.waitFor(connectingLine(silent.port)));
    settle();
    clock->advance(1999ms);
    settle();
    EXPECT_EQ(occurrences(logLines->log, connectingLine(silent.port)), 1u);
    clock->advance(1ms);
    ASSERT_TRUE(logLines->log.waitFor(connectingLine(silent.port), 2));
    settle();
    // The first gateway attempt lasts 5000 ms in the same way, and the last one ends the run after
    // another 5 s.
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
    // No candidate ever connected, so the connecting call never came.
    EXPECT_EQ(occurrences(recorder->log, "connecting"), 0u);
    // The first candidate, the one with the empty address, is current again.
    EXPECT_EQ(client->getCurrentConnectionData()->ipAddress, "") << "index back at 0";
}

TEST_F(GatewayClientTest, ConnectTimeOutEndsTheRunOnceACandidateHasConnected) {
    LoopbackPort silent(true);
    FakeGateway::Script dropping;
    // This gateway connects and then drops the viewer, so the run has seen a connected candidate
    // before reaching the silent port.
    dropping.openReplies = {"404 GET LOST"};
    auto& lost = gateway(dropping);
    auto& last = gateway(connectingScript());
    start({{"127.0.0.1", lost.port(), kGateway},
           {"127.0.0.1", silent.port, kGateway},
           {"127.0.0.1", last.port(), kGateway}});
    ASSERT_TRUE(lost.waitForViewerCloses());
    ASSERT_TRUE(logLines->log.waitFor(connectingLine(silent.port)));
    settle();
    // The silent gateway's 5 s time-out ends the run rather than moving on, so the third gateway
    // never receives a line.
    clock->advance(5s);
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    settle();
    EXPECT_EQ(occurrences(recorder->log, "ended"), 1u);
    EXPECT_TRUE(last.lines().empty());
}

// The end of the run.

TEST_F(GatewayClientTest, RunEndsAtOnceWithoutCandidatesOrOnARefusedOne) {
    // An empty list ends the run at once and leaves no current connection data.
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
    login.join();
    ASSERT_TRUE(first.waitForViewerCloses());
    ASSERT_TRUE(recorder->log.waitFor("paired gateway", 2));
    EXPECT_EQ(client->getCurrentConnectionData()->port, second.port());
    EXPECT_FALSE(recorder->log.contains("ended"));

    // disconnect ends the run. A rejection that arrives afterwards neither reports a second end
    // nor reaches the third gateway.
    client->disconnect();
    ASSERT_TRUE(recorder->log.waitFor("ended"));
    // A late rejection after the end starts nothing more.
    client->handleConnectionFailed();
    settle();
    EXPECT_EQ(occurrences(recorder->log, "ended"), 1u);
    EXPECT_TRUE(third.lines().empty());
}

}  // namespace
