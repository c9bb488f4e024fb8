// What a gateway sends the viewer's gateway client: its lines (the server
// information, "200 WAIT", the challenge, the verdicts), and once it reports
// the agent paired, the framed session stream. The client runs as in a
// session, on its network thread, against a gateway of this target's own on
// loopback, which sends the input, closes its sending half and reads what
// the client writes until the client closes. Every run must end, and report
// its end, once the input is used up.
//
// Input: the bytes the gateway sends.

#include <netinet/in.h>
#include <poll.h>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "FuzzTarget.h"
#include "noxautils/ByteOrder.h"
#include "noxautils/strings/Base64.h"
#include "platform/Clock.h"
#include "platform/net/NetworkThread.h"
#include "viewer/codec/VuPacketEncoder.h"
#include "viewer/gateway/VuViewerGWTCPCom.h"

namespace {

using noxa::ByteView;
using noxa::Bytes;
using viewer::VuViewerGWTCPCom;

const std::string kServerID = "srv42";
// Bounds a run that does not end; the fuzzer reports it as a failure.
constexpr std::chrono::seconds kRunLimit{10};
constexpr int kSocketWaitMs = 10000;

// The base64 of a fresh P-256 private key's PEM text: the viewer's key for
// the gateway's challenge.
std::string privateKeyPEMBase64() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* pem = nullptr;
    const long length = BIO_get_mem_data(bio, &pem);
    std::string result = noxa::base64Encode(ByteView(reinterpret_cast<uint8_t*>(pem), size_t(length)),
                                            noxa::Base64Padding::Dash);
    BIO_free(bio);
    EVP_PKEY_free(key);
    return result;
}

class Frames final : public viewer::FrameReceiver {
public:
    viewer::FrameFlow ProcessRawPacket(Bytes frame, std::weak_ptr<viewer::FrameSource>) override {
        bytes += frame.size();
        return viewer::FrameFlow::ReadOn;
    }
    size_t bytes = 0;
};

class Delegate final : public viewer::VuViewerGWTCPComDelegate {
public:
    void onGatewayWaitingForPeer(VuViewerGWTCPCom&) override {}
    void onGatewayPeerConnectionEstablished(VuViewerGWTCPCom& client, const std::shared_ptr<platform::TcpSocket>&,
                                            bool) override {
        client.setFrameReceiver(frames);
    }
    void onGatewayDataAvailable(VuViewerGWTCPCom&, uint64_t) override {}
    void onGatewayWriteDataWithTagComplete(VuViewerGWTCPCom&, const std::shared_ptr<platform::TcpSocket>&, int64_t,
                                           uint64_t) override {}
    void onGatewayConnectionEnded(VuViewerGWTCPCom&) override {
        std::lock_guard lock(mutex);
        ++ended;
        changed.notify_all();
    }
    void onGatewayConnecting() override {}
    void onGatewayConnected() override {}
    void onGatewayInfoReceived() override {}
    void onGatewayPeerTCPConnectionStarted() override {}
    void onGatewayPeerTCPConnectionFailed() override {}
    void onGatewayPeerNotAvailable() override {}
    bool onGatewayPeerShouldTimeout() override { return false; }

    bool waitForEnd() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kRunLimit, [this] { return ended > 0; });
    }

    std::shared_ptr<Frames> frames = std::make_shared<Frames>();
    std::mutex mutex;
    std::condition_variable changed;
    int ended = 0;
};

// Waits for the socket's events; false on the time limit. libFuzzer's
// alarm interrupts waits now and then.
bool waitFor(pollfd& wait) {
    int ready = 0;
    do {
        ready = poll(&wait, 1, kSocketWaitMs);
    } while (ready < 0 && errno == EINTR);
    return ready == 1;
}

// The gateway's listening socket on loopback, made once.
struct Gateway {
    Gateway() {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener, 8) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            fuzz::fail("no loopback listener");
        }
        port = ntohs(address.sin_port);
    }

    // The connection of the client, or -1 when none came in time.
    int accept() const {
        pollfd wait{listener, POLLIN, 0};
        if (!waitFor(wait)) return -1;
        return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }

    int listener = -1;
    uint16_t port = 0;
};

struct Process {
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    platform::NetworkThread network{clock};
    Gateway gateway;
    std::string privateKey = privateKeyPEMBase64();
};

Process& process() {
    static Process* shared = new Process();  // lives until the process exits
    return *shared;
}

// Sends the input, closes the sending half and reads until the client
// closes; false when the client stops reading or closing.
bool playGateway(int connection, ByteView input) {
    size_t sent = 0;
    std::array<uint8_t, 4096> buffer;
    bool open = true;
    if (input.empty()) shutdown(connection, SHUT_WR);
    while (open) {
        pollfd wait{connection, short(POLLIN | (sent < input.size() ? POLLOUT : 0)), 0};
        if (!waitFor(wait)) return false;
        if (wait.revents & POLLOUT) {
            const ssize_t n = send(connection, input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;  // the client has closed
            sent += size_t(n);
            if (sent == input.size()) shutdown(connection, SHUT_WR);
        }
        if (wait.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = recv(connection, buffer.data(), buffer.size(), 0);
            open = n > 0 || (n < 0 && errno == EINTR);
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Process& p = process();
    auto delegate = std::make_shared<Delegate>();
    auto client = VuViewerGWTCPCom::initWithServerID(
        kServerID, delegate, {viewer::RemoteConnectionData("127.0.0.1", p.gateway.port, viewer::RemoteConnectionData::kThroughGateway)},
        "c2lnbmVkLWlk", "cHVibGljLWtleQ--", "cGstc2ln", p.privateKey, p.network);
    client->startConnection();
    const int connection = p.gateway.accept();
    if (connection < 0) fuzz::fail("the client never connected");
    const bool played = playGateway(connection, ByteView(data, size));
    close(connection);
    if (!played) fuzz::fail("the client stopped reading or never closed");
    if (!delegate->waitForEnd()) fuzz::fail("the run never reported its end");
    client.reset();
    p.network.sync([] {});
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const std::string info = "<AVAILABLE>1</AVAILABLE><P2P>0</P2P><P2PPORT>0</P2PPORT><TCP>1</TCP><HTTP>0</HTTP>\r\n"
                             "GW 3.2 ready\r\n";
    const std::string paired = "200 CONNECTED " + kServerID + "\r\n";

    // A session stream after the pairing, as our encoder frames it.
    class Sink final : public viewer::FrameSink {
    public:
        void writeFrame(uint32_t, std::array<uint8_t, 4> prefix, Bytes frame) override {
            stream.insert(stream.end(), prefix.begin(), prefix.end());
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        std::string stream;
    } sink;
    {
        auto encoder = viewer::VuPacketEncoder::initWithSocket(sink, 0, fuzz::mainQueue());
        encoder->addBufferDirect(0x80000001u, noxa::bytesOf("<hello>1</hello><challenge>abc</challenge>"));
        encoder->addBufferDirect(1u, Bytes(200, 7));
        encoder->stop();
    }

    std::vector<fuzz::Seed> result;
    const auto add = [&result](const char* name, const std::string& text) {
        result.push_back({name, noxa::bytesCopyOf(text)});
    };
    add("paired-at-once", info + paired + sink.stream);
    add("waits-then-pairs", info + "200 WAIT\r\n200 WAIT\r\n" + paired + sink.stream);
    add("challenge", info + "401 AUTH_REQ_CHLNG 5f3a9c0d11e2 1\r\n200 WAIT\r\n" + paired);
    add("not-available", "<AVAILABLE>0</AVAILABLE><TCP>1</TCP>\r\n");
    add("no-tcp", "<AVAILABLE>1</AVAILABLE><TCP>0</TCP>\r\n");
    add("denied", info + "403 DENIED\r\n");
    add("no-sessions", info + "403 UNAVAILABLE SERVER SESSIONS\r\n");
    add("unasked-line", info + "200 WAIT\r\nHELLO THERE\r\n");
    add("short-frame", info + paired + std::string("\0\0\0\x10", 4) + std::string(16, 'x'));
    return result;
}
