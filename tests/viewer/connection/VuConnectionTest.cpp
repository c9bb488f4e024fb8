// The session connection end to end: a connection on a real loopback socket,
// a simulated agent at the other end, the session's features registered with
// fake receivers behind them that note which thread or queue each packet
// reached them on. Timers run on a fake clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>

#include <zlib.h>

#include "fixtures/FakeAgent.h"
#include "fixtures/FrameReader.h"
#include "noxautils/ByteOrder.h"
#include "noxautils/tcptunnel/NoxaTunnelDataCoder.h"
#include "platform/SerialQueue.h"
#include "support/LogCapture.h"
#include "viewer/admin/AdminToolsReceiver.h"
#include "viewer/connection/echo/EchoFeature.h"
#include "viewer/admin/RegistryReceiver.h"
#include "viewer/connection/KeepAliveThread.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/media/RemoteAudioReceiver.h"
#include "viewer/media/VideoChatLink.h"
#include "viewer/media/VoipSession.h"
#include "viewer/portforwarding/TunnelSession.h"
#include "viewer/screen/ClipboardReceiver.h"
#include "viewer/screen/MonitorsReceiver.h"
#include "viewer/screen/ScreenSession.h"
#include "viewer/sysinfo/SystemInfoReceiver.h"
#include "viewer/vault/ProviderStatusReceiver.h"

using namespace std::chrono_literals;
using noxa::ByteView;
using noxa::Bytes;
using viewer::VuConnection;

namespace {

using noxa::bytesCopyOf;
// Turns a payload into a string so that recorded data and expectations compare as text.
std::string textOf(ByteView data) { return std::string(data.begin(), data.end()); }

// The log lines that are exactly `line`.
class CountingLog : public LogCapture {
public:
    // Only exact matches count, after trailing line breaks are stripped. Unlike contains(), a
    // longer line that merely holds the text does not count, and a repeated line counts each time
    // it appears.
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (auto text : lines()) {
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            n += text == line;
        }
        return n;
    }
};

// One call that reached a fake: which operation, with which type and
// payload, and where it ran ("receiving" is the network thread, "main" the
// main queue, "background" any other thread, else the feature queue's label).
struct Call {
    std::string what;
    uint32_t type = 0;
    std::string where;
    std::string data;
};

// Thread-safe list of the calls from every fake. add stamps each call with where(), run on the
// calling thread, and of() filters a copy taken under the lock, so tests may read it while queues
// still run.
class Calls {
public:
    // The fixture sets this before any fake can be called, and add invokes it while holding the
    // lock.
    std::function<std::string()> where;

    void add(std::string what, uint32_t type = 0, ByteView data = {}) {
        std::lock_guard lock(mutex_);
        calls_.push_back({std::move(what), type, where(), textOf(data)});
        changed_.notify_all();
    }
    std::vector<Call> all() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<Call> of(const std::string& what) const {
        std::vector<Call> result;
        for (auto& call : all()) {
            if (call.what == what) result.push_back(call);
        }
        return result;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
};

// The fakes note every call in one shared list.
class Noting {
public:
    // Holds the list by reference. The fixture declares calls before the fakes, so the list is
    // built before them and destroyed after them.
    explicit Noting(Calls& calls) : calls_(calls) {}

protected:
    Calls& calls_;
};

// Records each screen callback under its own name, with 0 for the methods that take no type. The
// image-cache reply handler also serves as deliver's marker.
class FakeScreen : public viewer::ScreenReceiver, public Noting {
public:
    using Noting::Noting;
    void ProcessImagePacket(uint32_t type, ByteView data) override { calls_.add("screen.image", type, data); }
    void ProcessControlPacket(uint32_t type, ByteView data) override { calls_.add("screen.control", type, data); }
    void ProcessSharingScreenPacket(uint32_t type, ByteView data) override {
        calls_.add("screen.sharingStop", type, data);
    }
    void ProcessCaptureStatusPacket(uint32_t type, ByteView data) override {
        calls_.add("screen.captureStatus", type, data);
    }
    void processCacheFlushResponse(ByteView data) override { calls_.add("screen.cacheReply", 0, data); }
    void disposeCache() override { calls_.add("screen.disposeCache"); }
    void startCpuControllerTimer() override { calls_.add("screen.startCpu"); }
    void stopCpuControllerTimer() override { calls_.add("screen.stopCpu"); }
    void resumeDrawThread() override { calls_.add("screen.resumeDraw"); }
};

class FakeMonitors : public viewer::MonitorsReceiver, public Noting {
public:
    using Noting::Noting;
    void HandleMonitorACK(ByteView data) override { calls_.add("monitors.ack", 0, data); }
    void HandleMonitorPreviewResponse(ByteView data) override { calls_.add("monitors.preview", 0, data); }
    // Answers with a fixed, empty monitor list.
    std::string GetLocalMonitorsInfoXML() override { return "<monitors></monitors>"; }
};

class FakeClipboard : public viewer::ClipboardReceiver, public Noting {
public:
    using Noting::Noting;
    void ProcessClipboardPacket(uint32_t type, ByteView data) override { calls_.add("clipboard", type, data); }
};

class FakeRegistry : public viewer::RegistryReceiver, public Noting {
public:
    using Noting::Noting;
    void handleRegEditPacket(uint32_t type, ByteView data) override { calls_.add("registry", type, data); }
};

// The session window and `Viewer`: the packet families the window handles
// itself, registered the way the window registers them, the remote
// administration tools, the provider status delegate and the close steps.
class FakeWindow : public viewer::SessionWindowReceiver,
                   public viewer::PacketReceiver,
                   public viewer::ProviderStatusDelegate,
                   public viewer::SessionCloseReceiver,
                   public Noting {
public:
    using Noting::Noting;

    // Registers the window's packet families; the window itself is the
    // receiver of each.
    void registerWith(viewer::PacketRegistry& registry, const std::shared_ptr<FakeWindow>& self) {
        using Routes = viewer::SessionWindowRoutes;
        registry.registerPackets("chat", Routes::kChat, self);
        registry.registerPackets("filetransfer", Routes::kFileTransfer, self);
        registry.registerPackets("monitorsdata", Routes::kMonitorsData, self);
        registry.registerPackets("mousefeedback", Routes::kMouseFeedback, self);
        registry.registerPackets("clipboard", viewer::ClipboardReceiver::kRoutes, self);
        registry.registerPackets("registry", viewer::RegistryReceiver::kRoutes, self);
        registry.registerPackets("admin", viewer::AdminToolsReceiver::kRoutes, self);
    }

    // Mouse feedback 112..114 is refused while the remote cursor is hidden, so those packets are
    // never queued.
    bool acceptsPacket(uint32_t type) override { return !isMouse(type) || showsRemoteCursor; }
    // One receiver stands behind several registered families, and this method tells them apart by
    // type range. Anything not matched, such as 4..34 or 321, is treated as file transfer.
    void receivePacket(uint32_t type, ByteView data) override {
        if (type == 83) {
            calls_.add("viewer.monitors", 0, data);
        } else if (isMouse(type)) {
            calls_.add("viewer.mouse", type, data);
        } else if (type == 9 || (type >= 336 && type <= 340)) {
            // Every clipboard packet counts as activity, before the
            // clipboard (if it exists yet) gets it.
            calls_.add("viewer.activity");
            if (const auto c = clipboard) c->ProcessClipboardPacket(type, data);
        } else if (type >= 352 && type <= 354) {
            // Without a registry tab the packet is dropped.
            if (const auto r = registry) r->handleRegEditPacket(type, data);
        } else if (type >= 88 && type <= 91) {
            calls_.add("admin.wts", type, data);
        } else if (type >= 272 && type <= 276) {
            calls_.add("admin.shell", type, data);
        } else if (type >= 96 && type <= 105) {
            calls_.add("viewer.chat", type, data);
        } else {
            calls_.add("viewer.ftp", type, data);
        }
    }
    static bool isMouse(uint32_t type) { return type >= 112 && type <= 114; }

    void HandlePingUpdate(uint32_t milliseconds) override { calls_.add("viewer.ping", milliseconds); }
    void didProviderStatusChanged(bool active) override { calls_.add(active ? "provider.active" : "provider.inactive"); }

    void StopFTPThread() override { calls_.add("viewer.stopFTP"); }
    void StopVideoRecording() override { calls_.add("viewer.stopRecording"); }
    void SaveWindowParametersOnIni() override { calls_.add("viewer.saveWindow"); }
    void RemoveTemporaryFiles() override { calls_.add("viewer.removeTemporaryFiles"); }
    void onGatewayConnectionEnded() override { calls_.add("viewer.connectionEnded"); }

    // These are atomic because the test writes them while the receiving thread and the feature
    // queues read them.
    std::atomic<bool> showsRemoteCursor{true};
    std::atomic<bool> vaultDisabled{false};
    std::shared_ptr<viewer::ClipboardReceiver> clipboard;
    std::shared_ptr<viewer::RegistryReceiver> registry;
};

class FakeSystemInfo : public viewer::SystemInfoReceiver, public Noting {
public:
    using Noting::Noting;
    void ProcessSystemInfoPacket(uint32_t type, ByteView data) override { calls_.add("sysinfo", type, data); }
};

class FakeEvents : public viewer::SessionEventSink, public Noting {
public:
    using Noting::Noting;
    // Keeps only the event id, text and number; the double and the time are not recorded.
    void addEvent(uint32_t event, const std::string& text, int64_t number, double,
                  std::chrono::system_clock::time_point) override {
        calls_.add("event " + std::to_string(event) + " '" + text + "' " + std::to_string(number));
    }
    void start() override { calls_.add("events.start"); }
    void stop(bool final) override { calls_.add(final ? "events.stop final" : "events.stop"); }
};

class FakeVoip : public viewer::VoipCall, public Noting {
public:
    using Noting::Noting;
    // running tracks the engine so that VoIPRunning reflects start, end and stop. EndVoIP and
    // StopVoip both clear it.
    void StartVoIP() override {
        running = true;
        calls_.add("voip.start");
    }
    void EndVoIP() override {
        running = false;
        calls_.add("voip.end");
    }
    void StopVoip() override {
        running = false;
        calls_.add("voip.stop");
    }
    bool VoIPRunning() override { return running; }
    void HandleVoipPacket(uint32_t type, ByteView data) override { calls_.add("voip", type, data); }

    std::atomic<bool> running{false};
};

class FakeVideoChat : public viewer::VideoChatLink, public Noting {
public:
    using Noting::Noting;
    // Always reports that video chat is not running.
    bool isRunning() override { return false; }
    void start() override { calls_.add("videochat.start"); }
    void stop() override { calls_.add("videochat.stop"); }
    void processRemotePacket(uint32_t type, ByteView data) override { calls_.add("videochat", type, data); }
};

class FakeRemoteAudio : public viewer::RemoteAudioReceiver, public Noting {
public:
    using Noting::Noting;
    void processRemotePacket(uint32_t type, ByteView data) override { calls_.add("audio", type, data); }
};

class FakeKeepAlive : public viewer::KeepAliveReceiver, public Noting {
public:
    using Noting::Noting;
    void ProcessKeepAlive(ByteView data) override { calls_.add("keepalive", 0, data); }
    void StopKeepAlive() override { calls_.add("keepalive.stop"); }
};

class FakeRecorder : public viewer::SessionRecorder, public Noting {
public:
    using Noting::Noting;
    // Records which way setTimeToDie was called.
    void setTimeToDie(bool stop) override { calls_.add(stop ? "recorder.timeToDie" : "recorder.live"); }
    void releaseVideoComponents() override { calls_.add("recorder.release"); }
};

// A login that works on its packets on a queue of its own and installs the
// stream keys the way the real one does. Its work on a session-start answer
// waits until the test opens the gate: a slow key derivation.
class FakeLogin : public viewer::LoginHandler, public Noting {
public:
    FakeLogin(Calls& calls, Bytes key) : Noting(calls), key_(std::move(key)) {}
    // Opens the gate so that work parked on it is not left waiting when the login goes away.
    ~FakeLogin() override { openGate(); }

    // The payload is copied because the view is valid only during this call, and the work then
    // runs on the login queue. A session-start answer blocks on the gate, records the keys and
    // installs them in the decoder before handled() lets the connection go on.
    void ProcessLoginPacket(uint32_t type, ByteView data, std::function<void()> handled) override {
        queue_.async([this, type, data = Bytes(data.begin(), data.end()), handled = std::move(handled)] {
            if (type == VuConnection::PACKET_SESSION_START) {
                gate_.wait();
                calls_.add("login.keys", 0, data);
                if (connection) connection->packetDecoder().SetEncryptionKey(key_, kRc4, false);
            }
            calls_.add("login", type, data);
            handled();
        });
    }
    void loginPacketDone() override { calls_.add("login.done"); }

    // Uses call_once because both the test and the destructor open the gate, and a promise's value
    // can be set only once.
    void openGate() {
        std::call_once(opened_, [this] { gateOpener_.set_value(); });
    }

    // The test gives this cipher number to both the agent's outgoing key and the decoder, so the
    // two sides agree.
    static constexpr uint32_t kRc4 = 4;
    VuConnection* connection = nullptr;

private:
    const Bytes key_;
    std::promise<void> gateOpener_;
    // Built from gateOpener_, which is declared just before it and so is already constructed.
    std::shared_future<void> gate_ = gateOpener_.get_future().share();
    std::once_flag opened_;
    platform::SerialQueue queue_{"login"};
};

class VuConnectionTest : public testing::Test {
protected:
    // The shared clock and main queue are installed before anything that schedules work. The agent
    // then listens and a client socket connects. The reader hands each frame to whatever
    // connection is stored, which stays null until the connection is made below.
    void SetUp() override {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        network = std::make_unique<platform::NetworkThread>();
        // A feature queue's label is checked first because it names the queue. Then come the
        // network thread, the main queue, and any other thread.
        calls.where = [this] {
            const std::string label = platform::SerialQueue::currentLabel();
            if (!label.empty()) return label;
            if (network->isCurrent()) return std::string("receiving");
            if (main->isCurrent()) return std::string("main");
            return std::string("background");
        };
        agent = fixtures::FakeAgent::listen(*network, *main);
        ASSERT_TRUE(agent);
        socket = platform::TcpSocket::create(*network);
        // The reader loads the connection through a getter on the network thread while the test
        // stores it later. framesRead counts the frames as they are read.
        reader = fixtures::FrameReader::feed(
            socket, *network, [this] { return std::atomic_load(&connection); }, [this] { ++framesRead; });
        ASSERT_TRUE(socket->connect("127.0.0.1", agent->port(), 2s));
        ASSERT_TRUE(agent->waitForViewer());
        ASSERT_TRUE(main->runUntil([this] { return reader->connected(); }, 5s));

        // The window gets its clipboard and registry before it is handed to the connection.
        viewerObject->clipboard = std::make_shared<FakeClipboard>(calls);
        viewerObject->registry = std::make_shared<FakeRegistry>(calls);
        viewer::VuConnectionReceivers receivers;
        receivers.sessionWindow = viewerObject;
        receivers.sessionClose = viewerObject;
        // Stored atomically because the reader may already be loading it on the network thread.
        std::atomic_store(&connection, VuConnection::initWithSocket(socket, 0, false, std::move(receivers)));
        connection->setSessionEventsDispatcher(events);
        connection->setKeepAlive(keepAlive);

        // The session's features, as the session registers them.
        auto decoder = std::make_shared<FakeScreen>(calls);
        // screen is a weak pointer, so a test can see when the decoder is freed.
        screen = decoder;
        screenSession = viewer::ScreenSession::create(*connection, connection, std::move(decoder), viewerObject);
        // The factory records voip.made, so tests see whether and when the engine is made. Setup
        // itself never calls it.
        voipSession = viewer::VoipSession::create(*connection, [this] {
            calls.add("voip.made");
            return voip;
        });
        connection->registerPackets("videochat", viewer::VideoChatLink::kRoutes, videoChat);
        connection->registerPackets("monitors", viewer::MonitorsReceiver::kRoutes, monitors);
        connection->registerPackets("sysinfo", viewer::SystemInfoReceiver::kRoutes, systemInfo);
        connection->registerPackets("remoteaudio", viewer::RemoteAudioReceiver::kRoutes, audio);
        // The vault check holds the window weakly. It reads false once the window is gone and does
        // not keep the window alive.
        providerStatus = viewer::ProviderStatusReceiver::create(
            *connection, connection, viewerObject,
            [window = std::weak_ptr<FakeWindow>(viewerObject)] {
                const auto w = window.lock();
                return w && w->vaultDisabled;
            });
        tunnels = std::make_unique<noxa::NoxaTcpTunelServer>(*network);
        // Tunnel sends are recorded instead of written, so tests can read the type, the payload
        // and the thread each send ran on.
        tunnels->setSendBlock([this](uint32_t type, Bytes payload) { calls.add("tunnel.sent", type, payload); });
        tunnelSession = viewer::TunnelSession::create(*connection, *tunnels);
        // The window registers its families last, after every feature.
        viewerObject->registerWith(*connection, viewerObject);
        // Setup's own calls are kept for the creation test, then cleared so that each test starts
        // with an empty list.
        creationCalls = calls.all();
        calls.clear();
    }

    void TearDown() override {
        // The connection lets go of its codec (and with it the socket) on the
        // main queue; the sockets must be gone before their network thread.
        std::atomic_store(&connection, std::shared_ptr<VuConnection>());
        // Lets any network work that still holds the connection finish, then runs the release that
        // the connection posted to the main queue.
        network->sync([] {});
        main->drain();
        // The tunnel session goes before the server it uses, and the network thread goes after
        // every socket on it. A final drain runs whatever their release posted.
        tunnelSession.reset();
        tunnels.reset();
        agent.reset();
        reader.reset();
        socket.reset();
        network.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    // Sends the packets from the agent, then a marker (an image-cache reply,
    // handled on the receiving thread), and waits for the marker: by then
    // every packet before it has been routed. The feature queues and the
    // main queue are then run empty, so everything routed has been handled.
    void deliver(const std::vector<std::pair<uint32_t, Bytes>>& packets) {
        for (const auto& [type, data] : packets) ASSERT_TRUE(agent->send(type, data));
        // Each marker has a new number, so a reply to an earlier marker cannot end this wait.
        const std::string marker = "marker " + std::to_string(++markers_);
        ASSERT_TRUE(agent->send(kImageCacheReply, bytesCopyOf(marker)));
        ASSERT_TRUE(main->runUntil(
            [&] {
                for (const auto& call : calls.of("screen.cacheReply")) {
                    if (call.data == marker) return true;
                }
                return false;
            },
            5s));
        auto& q = connection->queues();
        // sync on each serial queue returns once the work posted before it has run.
        for (auto* queue : {&q.queue, &q.queueControl, &q.systeminfo_queue, &q.ftp_queue, &q.keep_alive_queue,
                            &q.mouse_feedback_queue, &q.monitors_queue, &q.chat_queue, &q.system_shell_queue,
                            &q.voipQueue, &q.videoChatQueue, &q.remoteAudioQueue}) {
            queue->sync([] {});
        }
        // Drained last because work on the feature queues may post to the main queue.
        main->drain();
    }
    void deliver(uint32_t type, Bytes data) { deliver({{type, std::move(data)}}); }

    // Moves the fake time on and runs the main queue's timers that fell due.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }
    // Waits until the agent has received `count` packets of `type`.
    bool agentReceived(uint32_t type, size_t count) {
        return agent->waitUntil(
            [type, count](const std::vector<viewer::VuPacket>& got) {
                return size_t(std::count_if(got.begin(), got.end(), [type](const auto& p) { return p.type == type; })) >=
                       count;
            },
            main.get());
    }
    bool callsReach(const std::string& what, size_t count) {
        // Runs the main queue for up to 5 s until enough calls of that name exist.
        return main->runUntil([&] { return calls.of(what).size() >= count; }, 5s);
    }

    // What reached the fakes, markers left out.
    std::vector<Call> delivered() const {
        std::vector<Call> result;
        for (auto& call : calls.all()) {
            // Markers are told apart by their data, so test payloads must not start with "marker
            // ".
            if (!call.data.starts_with("marker ")) result.push_back(std::move(call));
        }
        return result;
    }

    // Handled on the receiving thread by the screen's image-cache reply handler, which is what
    // deliver waits for.
    static constexpr uint32_t kImageCacheReply = 0x20000002;
    int markers_ = 0;

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    // Built on the fake clock, so main-queue timers fall due only when the test advances it.
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network;
    CountingLog log;
    Calls calls;
    std::shared_ptr<FakeWindow> viewerObject = std::make_shared<FakeWindow>(calls);
    std::shared_ptr<FakeVoip> voip = std::make_shared<FakeVoip>(calls);
    std::shared_ptr<FakeVideoChat> videoChat = std::make_shared<FakeVideoChat>(calls);
    std::shared_ptr<FakeMonitors> monitors = std::make_shared<FakeMonitors>(calls);
    std::shared_ptr<FakeSystemInfo> systemInfo = std::make_shared<FakeSystemInfo>(calls);
    std::shared_ptr<FakeEvents> events = std::make_shared<FakeEvents>(calls);
    std::shared_ptr<FakeKeepAlive> keepAlive = std::make_shared<FakeKeepAlive>(calls);
    std::shared_ptr<FakeRemoteAudio> audio = std::make_shared<FakeRemoteAudio>(calls);
    std::shared_ptr<fixtures::FakeAgent> agent;
    std::shared_ptr<platform::TcpSocket> socket;
    std::shared_ptr<fixtures::FrameReader> reader;
    std::unique_ptr<noxa::NoxaTcpTunelServer> tunnels;
    std::shared_ptr<VuConnection> connection;
    std::weak_ptr<FakeScreen> screen;
    std::shared_ptr<viewer::ScreenSession> screenSession;
    std::shared_ptr<viewer::VoipSession> voipSession;
    std::shared_ptr<viewer::ProviderStatusReceiver> providerStatus;
    std::shared_ptr<viewer::TunnelSession> tunnelSession;
    std::atomic<int> framesRead{0};
    std::vector<Call> creationCalls;
};

}  // namespace

// A new connection is in the login state and is not peer-to-peer. The only call made during setup
// is the screen session starting its CPU controller.
TEST_F(VuConnectionTest, CreationStartsInTheLoginAndTheScreenStartsItsCpuController) {
    EXPECT_EQ(connection->ConnectionState(), VuConnection::kLoginState);
    EXPECT_FALSE(connection->isPeer2Peer());
    EXPECT_EQ(screenSession->CurrentImgFormat(), 6);
    std::vector<std::string> made;
    for (const auto& call : creationCalls) made.push_back(call.what);
    EXPECT_EQ(made, (std::vector<std::string>{"screen.startCpu"})) << "the voice engine is made on first use";
}

TEST_F(VuConnectionTest, EveryPacketFamilyReachesItsReceiverOnItsQueue) {
    struct Route {
        std::vector<uint32_t> types;
        std::string receiver;
        std::string where;
    };
    // Each family is listed with the receiver call it must produce and where it must run: a queue
    // label, "receiving" for the network thread, or "main".
    const std::vector<Route> table = {
        {{1}, "screen.image", "rd"},
        {{2}, "screen.control", "rd_sharing"},
        {{4, 5, 6, 7, 16, 17, 18, 32, 33, 34, 321}, "viewer.ftp", "ftp"},
        {{9, 336, 337, 340}, "clipboard", "receiving"},
        {{83}, "viewer.monitors", "monitorsinfo"},
        {{88, 89, 90, 91}, "admin.wts", "main"},
        {{93}, "screen.sharingStop", "rd"},
        {{94}, "screen.captureStatus", "rd"},
        {{95}, "monitors.ack", "monitorsinfo"},
        {{96, 97, 98, 99, 100, 101, 102, 103, 105}, "viewer.chat", "chat_queue"},
        {{112, 113, 114}, "viewer.mouse", "mouse_feedback"},
        {{146, 147, 148, 150}, "sysinfo", "sysinfo"},
        {{272, 274, 276}, "admin.shell", "system_shell_queue"},
        {{288, 289, 290, 291}, "voip", "voip_queue"},
        {{305, 306}, "monitors.preview", "monitorsinfo"},
        {{352, 353, 354}, "registry", "receiving"},
        {{384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 400, 401}, "videochat", "video_chat_queue"},
        {{512, 513, 514}, "audio", "remote_audio_queue"},
        {{0x20000002}, "screen.cacheReply", "receiving"},
        {{0x81000000}, "keepalive", "keepalive"},
    };
    voipSession->StartVoIP();  // the voice packets need the engine
    // Packets reach the features only in the session state.
    connection->setConnectionState(VuConnection::kSessionState);

    std::vector<std::pair<uint32_t, Bytes>> packets;
    for (const auto& route : table) {
        for (uint32_t type : route.types) packets.emplace_back(type, bytesCopyOf("payload " + std::to_string(type)));
    }
    deliver(packets);

    std::map<uint32_t, std::vector<Call>> byType;
    for (const auto& call : delivered()) {
        if (!call.data.starts_with("payload ")) continue;  // the voice engine's start, the activity notes
        // For receivers that record type 0, substr(8) skips the 8 characters of "payload ", so
        // "payload 95" gives 95.
        if (call.type == 0) {
            // The receivers that take no type: known by the payload.
            byType[uint32_t(std::stoul(call.data.substr(8)))].push_back(call);
        } else {
            byType[call.type].push_back(call);
        }
    }
    for (const auto& route : table) {
        for (uint32_t type : route.types) {
            const auto& got = byType[type];
            // Exactly one call per type, so no packet is delivered twice or lost.
            ASSERT_EQ(got.size(), 1u) << "type " << type;
            EXPECT_EQ(got[0].what, route.receiver) << "type " << type;
            EXPECT_EQ(got[0].where, route.where) << "type " << type;
            EXPECT_EQ(got[0].data, "payload " + std::to_string(type)) << "type " << type;
        }
    }
    EXPECT_EQ(calls.of("viewer.activity").size(), 4u) << "every clipboard packet counts as activity";
    EXPECT_EQ(log.count("VuConnection::ProcessSessionPacket - Received nickname 3..."), 1u);
    EXPECT_EQ(screenSession->firstBlock(), true) << "packet 93 starts a new first block";
}

TEST_F(VuConnectionTest, TunnelPacketsReachTheTunnelServerOnTheRemoteAudioQueue) {
    connection->setConnectionState(VuConnection::kSessionState);
    // Data for a tunnel that is not open is answered with its close; an
    // open confirmation for an unknown tunnel and a close without an id are
    // logged.
    deliver({{258, noxa::NoxaTunnelDataCoder::encodeBuf(bytesCopyOf("data"), "TNL20240131235959123")},
             {256, bytesCopyOf("<magicid>TNL1</magicid>")},
             {259, bytesCopyOf("<magicid></magicid>")}});
    // Only the data packet draws a reply: a close, type 259, carrying that tunnel's id and sent
    // from the remote audio queue.
    const auto sent = calls.of("tunnel.sent");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 259u);
    EXPECT_EQ(sent[0].data, "<magicid>TNL20240131235959123</magicid>");
    EXPECT_EQ(sent[0].where, "remote_audio_queue");
    EXPECT_TRUE(log.contains("Wrong params. MagicID - TNL1 not found."));
    EXPECT_TRUE(log.contains("NoxaTcpTunelServer::handleTCPTunnelRemoteCloseMagicId - Wrong params. MagicID - "));

    // Without the tunnels the packets are dropped.
    tunnelSession.reset();
    // Once the tunnel session is released, the same data draws no reply and the send count stays
    // at 1.
    deliver(258, noxa::NoxaTunnelDataCoder::encodeBuf(bytesCopyOf("data"), "TNL2"));
    EXPECT_EQ(calls.of("tunnel.sent").size(), 1u);
}

TEST_F(VuConnectionTest, EnabledTunnelsAskTheAgentThroughThisConnection) {
    // No stored rules: the server still asks whether tunnels are allowed,
    // and the question must reach the agent over this session.
    struct NoRules : viewer::TunelSettingsStorage {
        std::optional<std::string> readTunelSettingsFromSettings() override { return std::nullopt; }
        void saveTunelInSettings(const std::string&) override {}
    };
    // Storage with no saved rules, which ignores saves.
    auto storage = std::make_shared<NoRules>();
    viewer::NoxaTunelSettingsManager rules(*tunnels);
    rules.setViewer(storage);
    connection->setConnectionState(VuConnection::kSessionState);
    // Replaces the fixture's tunnel session with one that turns tunnels on for this connection.
    tunnelSession = viewer::TunnelSession::enableTcpTunel(*connection, connection, rules);
    ASSERT_TRUE(agent->waitUntil(
        [](const auto& packets) {
            return std::any_of(packets.begin(), packets.end(),
                               [](const auto& p) { return p.type == noxa::NoxaTcpTunelServer::kPacketQuery; });
        },
        main.get()));
    const auto query = agent->receivedOfType(noxa::NoxaTcpTunelServer::kPacketQuery);
    EXPECT_NE(std::string(query[0].data.begin(), query[0].data.end()).find("is_tcp_tunnel_allowed"),
              std::string::npos);
    // Packets received afterwards go to the same server.
    deliver(258, noxa::NoxaTunnelDataCoder::encodeBuf(bytesCopyOf("data"), "TNL20240131235959124"));
    // Data for a tunnel that is not open is answered with a close, which reaches the agent over
    // the same connection.
    EXPECT_TRUE(agent->waitUntil(
        [](const auto& packets) {
            return std::any_of(packets.begin(), packets.end(),
                               [](const auto& p) { return p.type == noxa::NoxaTcpTunelServer::kPacketClose; });
        },
        main.get()));
}

TEST_F(VuConnectionTest, FeaturePacketsKeepTheirArrivalOrderOnTheirQueue) {
    connection->setConnectionState(VuConnection::kSessionState);
    std::vector<std::pair<uint32_t, Bytes>> packets;
    // Types 94 and 1 alternate, with even i giving 94. Both run on the rd queue, so all 200 must
    // come out there in arrival order.
    for (int i = 0; i < 200; ++i) packets.emplace_back(i % 2 ? 1 : 94, bytesCopyOf("image " + std::to_string(i)));
    deliver(packets);
    std::vector<std::string> seen;
    for (const auto& call : delivered()) {
        if (call.where == "rd") seen.push_back(call.data);
    }
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], "image " + std::to_string(i));
}

TEST_F(VuConnectionTest, IgnoredTypesVanishQuietlyAndUnknownTypesAreLogged) {
    connection->setConnectionState(VuConnection::kSessionState);
    // Ignored types vanish without a log line, while each invalid one logs exactly one line.
    const std::vector<uint32_t> ignored = {81, 82, 84, 85, 106};
    // Types between families, types only the viewer sends, and a login
    // answer after the login.
    const std::vector<uint32_t> invalid = {0,   3,   86,  87,  92,  104, 107, 108, 109,        110,
                                           111, 149, 338, 339, 515, 0x20000001, 0x82000003, 0x80000011};
    std::vector<std::pair<uint32_t, Bytes>> packets;
    for (uint32_t type : ignored) packets.emplace_back(type, bytesCopyOf("x"));
    for (uint32_t type : invalid) packets.emplace_back(type, bytesCopyOf("x"));
    deliver(packets);

    // Neither kind reaches any receiver.
    EXPECT_TRUE(delivered().empty());
    for (uint32_t type : invalid) {
        EXPECT_EQ(log.count(fmt::format("VuConnection - Invalid Packet:0x{:08x}", type)), 1u) << type;
    }
    for (uint32_t type : ignored) {
        EXPECT_EQ(log.count(fmt::format("VuConnection - Invalid Packet:0x{:08x}", type)), 0u) << type;
    }
}

TEST_F(VuConnectionTest, WorkWhoseReceiverIsMissingIsDropped) {
    connection->setConnectionState(VuConnection::kSessionState);
    // The remote cursor is hidden: its packets are not even queued.
    viewerObject->showsRemoteCursor = false;
    // No clipboard and no registry tab yet; no voice engine yet.
    viewerObject->clipboard.reset();
    viewerObject->registry.reset();
    calls.clear();
    // 112 is refused because the cursor is hidden. 9 still counts as activity but has no
    // clipboard, 353 has no registry, and 289 has no voice engine, so only the activity note is
    // left.
    deliver({{112, bytesCopyOf("c")}, {9, bytesCopyOf("c")}, {353, bytesCopyOf("r")}, {289, bytesCopyOf("v")}});
    std::vector<std::string> seen;
    for (const auto& call : delivered()) seen.push_back(call.what);
    EXPECT_EQ(seen, std::vector<std::string>{"viewer.activity"});

    // Without the viewer, nothing of the viewer's is called.
    calls.clear();
    // With the window released, only the provider status receiver's own event for 368 remains. Its
    // delegate call and the chat, file transfer, monitor, shell, 88 and clipboard packets all go
    // nowhere.
    viewerObject.reset();
    deliver({{96, bytesCopyOf("chat")}, {4, bytesCopyOf("ftp")}, {83, bytesCopyOf("m")}, {272, bytesCopyOf("s")},
             {88, bytesCopyOf("w")}, {9, bytesCopyOf("c")}, {368, bytesCopyOf("<loaded/>")}});
    seen.clear();
    for (const auto& call : delivered()) seen.push_back(call.what);
    EXPECT_EQ(seen, std::vector<std::string>{"event 6480 '' 0"});
}

TEST_F(VuConnectionTest, SystemCommandResultsAreLoggedAndShortOnesIgnored) {
    connection->setConnectionState(VuConnection::kSessionState);
    // Packs each value as a little-endian 32-bit word.
    auto words = [](std::initializer_list<uint32_t> values) {
        Bytes out;
        for (uint32_t v : values) {
            out.resize(out.size() + 4);
            noxa::storeLE32(out.data() + out.size() - 4, v);
        }
        return out;
    };
    // As the expected lines show, an 8-byte result is read as a status word and an error code. 4-
    // and 12-byte results log their first word alone, with different wording. Results under 4
    // bytes log that they have no status.
    deliver({{8, words({1, 0})},
             {8, words({0, 0x80070005})},
             {8, words({1})},
             {8, words({7, 2, 3})},
             {8, Bytes{1, 0, 0}},
             {8, Bytes{}}});
    const std::string prefix = "VuConnection::ProcessSessionPacket - ";
    EXPECT_EQ(log.count(prefix + "Remote System Command Success..."), 1u);
    EXPECT_EQ(log.count(prefix + "Remote System Command Failed with error: 0x80070005"), 1u);
    EXPECT_EQ(log.count(prefix + "Remote System Command success ..."), 1u);
    EXPECT_EQ(log.count(prefix + "Remote System Command failed with error: 0x00000007 ..."), 1u);
    EXPECT_EQ(log.count(prefix + "Remote System Command result of 3 bytes has no status; ignored"), 1u);
    EXPECT_EQ(log.count(prefix + "Remote System Command result of 0 bytes has no status; ignored"), 1u);
    EXPECT_TRUE(delivered().empty());
}

TEST_F(VuConnectionTest, ImageFlowControlAcknowledgesTheRunningTotalAsSent) {
    connection->setConnectionState(VuConnection::kSessionState);
    // Without the capability nothing is acknowledged.
    deliver(1, Bytes(20, 'a'));
    connection->setSupportsImageFlowControl(true);
    // What the agent puts on the wire: payloads above 32 bytes compressed
    // when that is shorter.
    auto asSent = [](const Bytes& payload) -> uint64_t {
        if (payload.size() <= 32) return payload.size();
        Bytes packed(payload.size() * 2 + 64);
        uLongf length = packed.size();
        EXPECT_EQ(compress2(packed.data(), &length, payload.data(), payload.size(), 9), Z_OK);
        // min keeps the original size when compression does not shrink the payload.
        return std::min<uint64_t>(length, payload.size());
    };
    Bytes noise(100);
    uint32_t x = 7;
    for (auto& b : noise) b = uint8_t((x = x * 1103515245 + 12345) >> 24);
    std::vector<uint64_t> expected;
    uint64_t total = 0;
    // The 20-byte image sent before the capability was on is not in the total. The three
    // acknowledgements are 20, then 20 plus the compressed 5000 bytes, then that sum plus the
    // noise as sent.
    for (const Bytes& image : {Bytes(20, 'b'), Bytes(5000, 'c'), noise}) {
        deliver(1, image);
        expected.push_back(total += asSent(image));
    }
    EXPECT_LT(expected[1], 20u + 5000u) << "the compressed size counts, not the image's";

    ASSERT_TRUE(agent->waitUntil(
        [](const auto& got) {
            return std::count_if(got.begin(), got.end(), [](const auto& p) {
                       return p.type == VuConnection::kImageFlowControlPacket;
                   }) >= 3;
        },
        main.get()));
    std::vector<uint64_t> totals;
    for (const auto& ack : agent->receivedOfType(VuConnection::kImageFlowControlPacket)) {
        ASSERT_EQ(ack.data.size(), 8u);
        // Each acknowledgement is 8 bytes: two little-endian 32-bit halves that form a 64-bit
        // running total.
        totals.push_back(uint64_t(noxa::loadLE32(ack.data.data())) |
                         uint64_t(noxa::loadLE32(ack.data.data() + 4)) << 32);
    }
    EXPECT_EQ(totals, expected);
    // Four images reach the screen, including the one that was not acknowledged.
    EXPECT_EQ(calls.of("screen.image").size(), 4u);
}

TEST_F(VuConnectionTest, LoginGetsEveryPacketBeforeTheSessionStateAndSessionKeysMeetTheNextFrame) {
    Bytes key(256);
    for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i * 31 + 7);
    auto login = std::make_shared<FakeLogin>(calls, key);
    login->connection = connection.get();
    connection->setLoginHandler(login);

    // The challenge, nickname and session-start answer go out plain. The agent's key applies from
    // the fourth frame on.
    ASSERT_TRUE(agent->send(0x80000001, bytesCopyOf("<CHALLENGE>c</CHALLENGE>")));
    ASSERT_TRUE(agent->send(99, bytesCopyOf("<NICK>ann</NICK>")));
    ASSERT_TRUE(agent->send(VuConnection::PACKET_SESSION_START, bytesCopyOf("OK")));
    // The agent enciphers from the frame after its answer on, and sends the
    // next answer at once.
    agent->setOutgoingKey(key, FakeLogin::kRc4, false);
    ASSERT_TRUE(agent->send(0x80000011, bytesCopyOf("OK")));

    // While the login works on the session-start answer, the stream waits
    // and the receiving thread is free: nothing behind the answer is read.
    ASSERT_TRUE(main->runUntil([&] { return framesRead == 3; }, 5s));
    // One more pass of the network thread shows that the fourth frame was still not read.
    network->sync([] {});
    EXPECT_EQ(framesRead, 3);
    // The challenge and nickname are done, while the session-start answer is parked on the gate.
    EXPECT_EQ(calls.of("login").size(), 2u);
    login->openGate();

    // Opening the gate installs the key, so the enciphered fourth frame can be read and handed to
    // the login.
    ASSERT_TRUE(main->runUntil([&] { return calls.of("login").size() == 4; }, 5s));
    auto where = [&](uint32_t type) {
        for (const auto& call : calls.of("login")) {
            if (call.type == type) return call.where + " " + call.data;
        }
        return std::string("missing");
    };
    // All four packets ran on the login queue with their payloads intact, the enciphered one
    // included.
    EXPECT_EQ(where(0x80000001), "login <CHALLENGE>c</CHALLENGE>");
    EXPECT_EQ(where(99), "login <NICK>ann</NICK>");
    EXPECT_EQ(where(VuConnection::PACKET_SESSION_START), "login OK");
    EXPECT_EQ(where(0x80000011), "login OK");
    const auto keys = calls.of("login.keys");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].data, "OK");
    // Each packet ends on the receiving thread before the next is routed.
    ASSERT_TRUE(main->runUntil([&] { return calls.of("login.done").size() == 4; }, 5s));
    EXPECT_EQ(calls.of("login.done")[0].where, "receiving");

    // Once in the session state, a login answer is a session packet, and an
    // invalid one.
    connection->setConnectionState(VuConnection::kSessionState);
    deliver(0x80000011, bytesCopyOf("OK"));
    EXPECT_EQ(calls.of("login").size(), 4u);
    EXPECT_EQ(log.count("VuConnection - Invalid Packet:0x80000011"), 1u);
}

TEST_F(VuConnectionTest, PacketsOfAnyOtherStateAreDropped) {
    // State 7 is neither login nor session, so the image is read and dropped. Only the control
    // packet sent after the switch reaches a receiver.
    connection->setConnectionState(7);
    ASSERT_TRUE(agent->send(1, bytesCopyOf("image")));
    ASSERT_TRUE(main->runUntil([&] { return framesRead == 1; }, 5s));
    connection->setConnectionState(VuConnection::kSessionState);
    deliver(2, bytesCopyOf("control"));
    ASSERT_EQ(delivered().size(), 1u);
    EXPECT_EQ(delivered()[0].what, "screen.control");
}

TEST_F(VuConnectionTest, RemoteDesktopPauseSendsOnlyOnAChangeButAlwaysDrivesTheDrawLoop) {
    // Two resumes and two suspends: a pause packet goes out only on the first of each, while every
    // call drives the draw loop and the CPU controller.
    screenSession->resumeRD();
    screenSession->resumeRD();
    EXPECT_FALSE(screenSession->timeToDie());
    screenSession->suspendRD();
    screenSession->suspendRD();
    EXPECT_TRUE(screenSession->timeToDie());
    // Packets leave in order, so what came before this one is all there is.
    connection->sendPacketWithType(999, std::string_view("end"));
    ASSERT_TRUE(agent->waitUntil([](const auto& got) { return !got.empty() && got.back().type == 999; }, main.get()));
    auto pauses = agent->received();
    pauses.pop_back();
    ASSERT_EQ(pauses.size(), 2u);
    for (const auto& packet : pauses) {
        EXPECT_EQ(packet.type, viewer::ScreenSession::kRemoteDesktopPausePacket);
        EXPECT_TRUE(packet.data.empty());
    }
    // The first resume records events 300 and 5120 before it resumes drawing, and only the first
    // suspend records 301.
    std::vector<std::string> seen;
    for (const auto& call : calls.all()) seen.push_back(call.what);
    EXPECT_EQ(seen, (std::vector<std::string>{"event 300 '' 0", "event 5120 'RESUME' 6", "screen.resumeDraw",
                                              "screen.startCpu", "screen.resumeDraw", "screen.startCpu",
                                              "event 301 '' 0", "screen.stopCpu", "screen.stopCpu"}));
}

TEST_F(VuConnectionTest, ProviderStatusRecordsItsEventAndTellsTheDelegateOnTheMainQueue) {
    connection->setConnectionState(VuConnection::kSessionState);
    struct Case {
        const char* text;
        bool vaultDisabled;
        std::vector<std::string> calls;
    };
    // The loaded marker matches in either case. A disabled vault makes the delegate inactive even
    // when the text says loaded, and text with neither marker records no event.
    const Case cases[] = {
        {"<status><loaded>true</loaded></status>", false, {"event 6480 '' 0", "provider.active"}},
        {"<LOADED/>", true, {"event 6480 '' 0", "provider.inactive"}},
        {"<unloaded/>", false, {"event 6481 '' 0", "provider.inactive"}},
        {"none", false, {"provider.inactive"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        viewerObject->vaultDisabled = c.vaultDisabled;
        deliver(368, bytesCopyOf(c.text));
        std::vector<std::string> seen;
        for (const auto& call : delivered()) {
            seen.push_back(call.what);
            if (call.what.starts_with("provider.")) {
                EXPECT_EQ(call.where, "main");
            }
        }
        EXPECT_EQ(seen, c.calls) << c.text;
    }
    // Only the first case logs the provider as active, because the disabled vault logs 0 even
    // though its text says loaded.
    EXPECT_EQ(log.count("VuConnection::ProcessSessionPacket - Provider is active: 1"), 1u);
    EXPECT_EQ(log.count("VuConnection::ProcessSessionPacket - Provider is active: 0"), 3u);
}

TEST_F(VuConnectionTest, VoiceCallIsMadeOnFirstUseAndToggledByTheAction) {
    EXPECT_FALSE(voipSession->voipCallIsRunning());
    // Stopping before first use makes no engine.
    voipSession->StopVoIP();
    voipSession->StopVoipEngine();
    EXPECT_TRUE(calls.of("voip.made").empty());

    // Each action toggles the call, so three actions give start, end, start.
    voipSession->HandleVoIPAction();
    EXPECT_TRUE(voipSession->voipCallIsRunning());
    voipSession->HandleVoIPAction();
    EXPECT_FALSE(voipSession->voipCallIsRunning());
    voipSession->HandleVoIPAction();
    // StopVoipEngine stops the engine, and StartVoIP and StopVoIP then start and end a call.
    voipSession->StopVoipEngine();
    voipSession->StartVoIP();
    voipSession->StopVoIP();
    std::vector<std::string> seen;
    for (const auto& call : calls.all()) {
        if (call.what.starts_with("voip")) seen.push_back(call.what);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"voip.made", "voip.start", "voip.end", "voip.start", "voip.stop",
                                              "voip.start", "voip.end"}));
}

TEST_F(VuConnectionTest, SendingFromAnyThreadReachesTheAgentWholeAndInEachSendersOrder) {
    const uint8_t raw[] = {9, 8, 7};
    // The four overloads: a byte vector, a pointer with a length (2 of the 3 bytes), a string view
    // sent without its terminator, and an empty payload.
    connection->sendPacketWithType(300, Bytes{1, 2, 3});
    connection->sendPacketWithType(301, raw, 2);
    connection->sendPacketWithType(302, std::string_view("text"));
    connection->sendPacketWithType(303, Bytes());
    std::vector<std::thread> senders;
    // Four threads send 50 packets each, so 4 + 200 = 204 arrive. Only each sender's own order is
    // fixed, and the per-type counter below checks it.
    for (uint32_t t = 0; t < 4; ++t) {
        senders.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i) connection->sendPacketWithType(400 + t, "n" + std::to_string(i));
        });
    }
    for (auto& sender : senders) sender.join();
    ASSERT_TRUE(agent->waitUntil([](const auto& got) { return got.size() >= 204; }, main.get()));

    const auto got = agent->received();
    ASSERT_EQ(got.size(), 204u);
    EXPECT_EQ(got[0].type, 300u);
    EXPECT_EQ(got[0].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(got[1].type, 301u);
    EXPECT_EQ(got[1].data, (Bytes{9, 8}));
    EXPECT_EQ(got[2].type, 302u);
    EXPECT_EQ(got[2].data, bytesCopyOf("text")) << "no terminating zero";
    EXPECT_EQ(got[3].type, 303u);
    EXPECT_TRUE(got[3].data.empty());
    std::map<uint32_t, int> next;
    for (size_t i = 4; i < got.size(); ++i) {
        EXPECT_EQ(textOf(got[i].data), "n" + std::to_string(next[got[i].type]++)) << got[i].type;
    }
}

TEST_F(VuConnectionTest, PingTimesGoToTheWindowAndIntoTheTotals) {
    // Each ping goes to the window as it is set and is added to the totals: 40 + 60 = 100 over 2
    // pings.
    connection->setPingLabel(40);
    connection->setPingLabel(60);
    EXPECT_EQ(connection->totalPing(), 100u);
    EXPECT_EQ(connection->pingCount(), 2u);
    const auto pings = calls.of("viewer.ping");
    ASSERT_EQ(pings.size(), 2u);
    EXPECT_EQ(pings[1].type, 60u);
}

TEST_F(VuConnectionTest, ControlRecordsReachTheAgentWholeAndNumberedFromZero) {
    // 70000 does not fit in 16 bits: 70000 − 65536 = 4464 sits in the low half of the expected
    // value, with 5 in the high half.
    connection->SendMouseOrder(0x8001, 70000.0, 5.0, 0);
    connection->AddKeybEvent(1, 91);
    connection->AddKeybEvent(4, 6, 'a');
    connection->keyBoardCaps(1);
    connection->BlockRemoteInput(true);
    ASSERT_TRUE(agentReceived(viewer::kControlPacket, 5));

    const auto got = agent->receivedOfType(viewer::kControlPacket);
    const struct {
        uint8_t kind;
        uint32_t flags, value, data;
    } expected[] = {{1, 0x8001, 4464 | 5u << 16, 0}, {2, 1, 91, 0}, {6, 4, 0, 'a'}, {4, 2, 2, 0}, {5, 0, 0xFFFFFFFF, 0}};
    ASSERT_EQ(got.size(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        // Each expected record is built with sequence i and the tick of the fake clock's wall
        // time, then encoded. The wire bytes must match, so numbering starts at 0 and nothing else
        // varies.
        viewer::ControlRecord record;
        record.sequence = i;
        record.kind = expected[i].kind;
        record.flags = expected[i].flags;
        record.value = expected[i].value;
        record.data = expected[i].data;
        record.tick = viewer::ControlRecords::GetTickCount(clock->wallNow());
        const auto bytes = record.encode();
        EXPECT_EQ(got[i].data, Bytes(bytes.begin(), bytes.end())) << i;
    }
}

TEST(VuConnectionText, XmlSimpleEscapeReplacesTheFiveCharactersAmpersandFirst) {
    // Escaping & first keeps the entities made for the other four characters from being escaped
    // again, while an & already in the input, as in &lt;, is still escaped.
    EXPECT_EQ(VuConnection::xmlSimpleEscape("a&b\"c'd>e<f"), "a&amp;b&quot;c&#x27;d&gt;e&lt;f");
    EXPECT_EQ(VuConnection::xmlSimpleEscape("&lt;&&"), "&amp;lt;&amp;&amp;");
    EXPECT_EQ(VuConnection::xmlSimpleEscape("plain"), "plain");
}

// The keep-alive over the loopback session, on the fake clock.
class KeepAliveTest : public VuConnectionTest {
protected:
    // Installs the real keep-alive thread in place of the fake and starts it in the given flavour.
    // From then on, answers reach it and its pings reach the window.
    void start(int64_t launchSessionType) {
        connection->setConnectionState(VuConnection::kSessionState);
        connection->setKeepAlive(keepAliveThread);
        keepAliveThread->StartKeepAlive(launchSessionType, connection);
        main->drain();  // the repeating timer is scheduled on the main queue
    }
    // The agent answers; waits until the answer has been measured.
    void answer() {
        const size_t before = calls.of("viewer.ping").size();
        // The agent's <OK> answer is measured as a round trip and reported to the window as a
        // ping.
        ASSERT_TRUE(agent->send(kKeepAlive, bytesCopyOf("<OK>")));
        ASSERT_TRUE(callsReach("viewer.ping", before + 1));
    }
    size_t closeLines() const { return log.count("VuConnection::CloseSocketConnection - Called..."); }

    // The keep-alive type, which the routing table also sends to the keep-alive receiver.
    static constexpr uint32_t kKeepAlive = 0x81000000;
    // Each test gets a new thread, so nothing is pending at the start.
    std::shared_ptr<viewer::KeepAliveThread> keepAliveThread = viewer::KeepAliveThread::create();
};

TEST_F(KeepAliveTest, FiveUnansweredKeepAlivesCloseTheConnectionHalfASecondLater) {
    start(1);
    ASSERT_TRUE(agentReceived(kKeepAlive, 1)) << "the first goes out at once";
    EXPECT_TRUE(log.contains("KeepAliveThread::KeepAlive - Sending keep alive... | SEQ - 0 | Pending - 1"));
    // Sends 2 to 5 fall due every 5 s. At 4999 ms the sequence is unchanged, and one more
    // millisecond sends the next.
    for (size_t sent = 2; sent <= 5; ++sent) {
        EXPECT_EQ(closeLines(), 0u) << sent;
        advance(4999ms);
        EXPECT_EQ(keepAliveThread->keepAliveSeq(), int32_t(sent - 1)) << "not before 5 s";
        advance(1ms);
        ASSERT_TRUE(agentReceived(kKeepAlive, sent));
    }
    EXPECT_TRUE(log.contains("KeepAliveThread::KeepAlive - Sending keep alive... | SEQ - 4 | Pending - 5"));
    EXPECT_EQ(closeLines(), 1u) << "lost at the fifth send, 20 s after the start";
    // Losing the connection resets the pending count to 0.
    EXPECT_EQ(keepAliveThread->pendingKeepAlive(), 0);

    // The socket stays open at 499 ms and closes at 500 ms.
    advance(499ms);
    EXPECT_TRUE(socket->isConnected()) << "the socket closes half a second later";
    advance(1ms);
    EXPECT_TRUE(main->runUntil([this] { return reader->closed(); }, 5s));
    EXPECT_TRUE(log.contains("VuConnection::disconnectAfterDelay - Called..."));
}

TEST_F(KeepAliveTest, OneAnswerPerSendKeepsTheConnection) {
    start(1);
    for (size_t sent = 1; sent <= 8; ++sent) {
        ASSERT_TRUE(agentReceived(kKeepAlive, sent));
        // Answering 70 ms after each send clears the pending count, and each ping is those 70 ms.
        advance(70ms);
        answer();
        EXPECT_EQ(keepAliveThread->pendingKeepAlive(), 0);
        advance(5s - 70ms);
    }
    EXPECT_EQ(closeLines(), 0u);
    for (const auto& ping : calls.of("viewer.ping")) EXPECT_EQ(ping.type, 70u);
}

TEST_F(KeepAliveTest, ThePingIsTheMeanOfTheLastFiveRoundTrips) {
    start(1);
    ASSERT_TRUE(agentReceived(kKeepAlive, 1));
    // Every answer measures the time since the last send or answer.
    const struct {
        platform::Duration wait;
        uint32_t ping;
    } steps[] = {{100ms, 100}, {300ms, 200}, {200ms, 200}, {400ms, 250}, {500ms, 300}, {600ms, 400}, {7ms, 341}};
    // The ping is the mean of the last five measures: 100; 400/2 = 200; 600/3 = 200; 1000/4 = 250;
    // 1500/5 = 300. Then 100 drops out for 2000/5 = 400, and 300 drops out for 1707/5 = 341 after
    // truncation. All 2107 ms pass before the second send at 5 s.
    for (const auto& step : steps) {
        advance(step.wait);
        answer();
        EXPECT_EQ(calls.of("viewer.ping").back().type, step.ping);
    }
    // One send against seven answers leaves 1 − 7 = −6 pending.
    EXPECT_EQ(keepAliveThread->pendingKeepAlive(), 1 - 7) << "answers are not matched to sends";
    EXPECT_EQ(connection->pingCount(), 7u);
    EXPECT_EQ(connection->totalPing(), 100u + 200 + 200 + 250 + 300 + 400 + 341);
}

TEST_F(KeepAliveTest, TheMonitoringFlavourSendsRandomTextsAroundTheSequence) {
    // Flavour 5 wraps the sequence in two 128-character alphanumeric texts, new on every send.
    start(5);
    ASSERT_TRUE(agentReceived(kKeepAlive, 1));
    advance(5s);
    ASSERT_TRUE(agentReceived(kKeepAlive, 2));
    const auto sent = agent->receivedOfType(kKeepAlive);
    std::set<std::string> texts;
    for (size_t i = 0; i < 2; ++i) {
        const std::string text = textOf(sent[i].data);
        const std::string middle = "</P><ALIVE/><SEQ>" + std::to_string(i) + "</SEQ><S>";
        // The length is 3 for <P>, two random texts of 128, the middle with the sequence, and 4
        // for </S>.
        ASSERT_EQ(text.size(), 3 + 128 + middle.size() + 128 + 4) << text;
        const std::string first = text.substr(3, 128);
        const std::string second = text.substr(3 + 128 + middle.size(), 128);
        EXPECT_EQ(text, "<P>" + first + middle + second + "</S>");
        for (const std::string& random : {first, second}) {
            EXPECT_TRUE(std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(uint8_t(c)); }))
                << random;
            texts.insert(random);
        }
    }
    EXPECT_EQ(texts.size(), 4u) << "fresh texts every time";
}

TEST_F(KeepAliveTest, OtherFlavoursSendOk) {
    // Each flavour here except 5 sends <OK>. The old thread is stopped before a new one starts.
    for (int64_t flavour : {-1, 0, 1, 2, 3, 6, 7}) {
        const size_t before = agent->receivedOfType(kKeepAlive).size();
        keepAliveThread->StopKeepAlive();
        keepAliveThread = viewer::KeepAliveThread::create();  // each starts with nothing pending
        start(flavour);
        ASSERT_TRUE(agentReceived(kKeepAlive, before + 1));
        EXPECT_EQ(textOf(agent->receivedOfType(kKeepAlive).back().data), "<OK>") << flavour;
    }
    keepAliveThread->StopKeepAlive();
    const size_t stopped = agent->receivedOfType(kKeepAlive).size();
    // Ten seconds would cover two sends if the stopped thread still ran. The later 999 packet
    // shows that everything sent before it has arrived.
    advance(10s);
    connection->sendPacketWithType(999, bytesCopyOf("after"));
    ASSERT_TRUE(agentReceived(999, 1));
    EXPECT_EQ(agent->receivedOfType(kKeepAlive).size(), stopped) << "a stopped keep-alive sends nothing";
}

TEST_F(VuConnectionTest, ClosingAConnectedSocketWaitsHalfASecondAClosedOneReportsAtOnce) {
    // On a connected socket the close waits 500 ms on a main-queue timer, so connectionEnded is
    // not yet called at 499 ms.
    connection->CloseSocketConnection();
    advance(499ms);
    EXPECT_TRUE(socket->isConnected());
    EXPECT_TRUE(calls.of("viewer.connectionEnded").empty());
    advance(1ms);
    ASSERT_TRUE(main->runUntil([this] { return reader->closed() && !socket->isConnected(); }, 5s));

    // Closing again once the socket is closed reports the end at once.
    connection->CloseSocketConnection();
    EXPECT_EQ(calls.of("viewer.connectionEnded").size(), 1u) << "at once, no timer";
}

TEST_F(VuConnectionTest, FlushStopsEverythingInOrderAndStopsTheCodec) {
    voipSession->StartVoIP();
    // A recorder is set first so that the flush releases it, which adds the two recorder calls and
    // the two log lines.
    screenSession->setFlvRecorder(std::make_shared<FakeRecorder>(calls));
    calls.clear();
    connection->FlushConnectionData();
    std::vector<std::string> order;
    for (const auto& call : calls.all()) order.push_back(call.what);
    EXPECT_EQ(order, (std::vector<std::string>{"viewer.stopFTP", "keepalive.stop", "screen.stopCpu",
                                               "viewer.stopRecording", "screen.disposeCache", "recorder.timeToDie",
                                               "recorder.release", "voip.stop", "videochat.stop", "viewer.saveWindow",
                                               "viewer.removeTemporaryFiles"}));
    EXPECT_TRUE(screenSession->timeToDie());
    EXPECT_EQ(log.count("VuConnection::FlushConnectionData - Releasing flv Recoder..."), 1u);
    EXPECT_EQ(log.count("VuConnection::FreeImageArray - Releasing flv Recoder..."), 1u);

    // Nothing is left to stop a second time.
    calls.clear();
    // A second flush repeats only the window's, voice and video chat calls, because the screen,
    // keep-alive and recorder are already released.
    connection->FlushConnectionData();
    for (const auto& call : calls.all()) {
        EXPECT_TRUE(call.what.starts_with("viewer.") || call.what.starts_with("voip.") || call.what == "videochat.stop")
            << call.what;
    }
    // The encoder is stopped: queued packets are dropped.
    connection->sendPacketWithType(96, bytesCopyOf("late"));
    main->drain();
    EXPECT_TRUE(agent->receivedOfType(96).empty());
}

TEST_F(VuConnectionTest, WorkQueuedForTheScreenDecoderOutlivesTheFlush) {
    connection->setConnectionState(VuConnection::kSessionState);
    std::promise<void> release;
    // A blocker on the rd queue keeps the image job queued behind it.
    connection->queues().queue.async([held = release.get_future().share()] { held.wait(); });
    ASSERT_TRUE(agent->send(1, bytesCopyOf("queued image")));
    ASSERT_TRUE(agent->send(kImageCacheReply, bytesCopyOf("marker")));
    // The marker reply shows that the image was routed onto the blocked queue.
    ASSERT_TRUE(callsReach("screen.cacheReply", 1));

    connection->FlushConnectionData();  // does not wait for the queue
    EXPECT_FALSE(screen.expired()) << "the queued work still holds the decoder";
    release.set_value();
    // Releasing the blocker and waiting on the queue runs the image, after which the queued work
    // lets go of the decoder.
    connection->queues().queue.sync([] {});
    ASSERT_EQ(calls.of("screen.image").size(), 1u);
    EXPECT_EQ(calls.of("screen.image")[0].data, "queued image");
    EXPECT_TRUE(screen.expired()) << "let go of once the work ran";
}

TEST_F(VuConnectionTest, ReleasingTheRecordingRecordsItsStopEvent) {
    screenSession->releaseVideoComponents();
    EXPECT_TRUE(calls.all().empty()) << "no recorder: nothing";
    EXPECT_EQ(log.count("VuConnection::releaseVideoComponents - Releasing flv Recoder..."), 0u);

    screenSession->setFlvRecorder(std::make_shared<FakeRecorder>(calls));
    screenSession->releaseVideoComponents();
    std::vector<std::string> order;
    for (const auto& call : calls.all()) order.push_back(call.what);
    EXPECT_EQ(order, (std::vector<std::string>{"recorder.timeToDie", "recorder.release", "event 311 '' 0"}));
    EXPECT_EQ(log.count("VuConnection::releaseVideoComponents - Added stop record event successfully"), 1u);

    screenSession->setFlvRecorder(std::make_shared<FakeRecorder>(calls));
    // Without an events dispatcher the stop event cannot be recorded, so an error is logged
    // instead.
    connection->setSessionEventsDispatcher(nullptr);
    screenSession->releaseVideoComponents();
    EXPECT_EQ(log.count("VuConnection::releaseVideoComponents - Error adding event, event recorder is nil!!"), 1u);
}

// A non-final dispatch only stops the events. The final one also writes the statistics, with an
// average ping of 0 when nothing was measured.
TEST_F(VuConnectionTest, StatisticsAreWrittenOnlyForTheFinalDispatch) {
    connection->DispatchEvents(false);
    EXPECT_EQ(calls.of("events.stop").size(), 1u);
    EXPECT_FALSE(log.contains("Farlink Session Statistics"));
    connection->DispatchEvents(true);
    EXPECT_EQ(calls.of("events.stop final").size(), 1u);
    EXPECT_TRUE(log.contains("Farlink Session Statistics"));
    EXPECT_TRUE(log.contains("Average Ping - 0 ms")) << "no round trip measured";
}

TEST_F(VuConnectionTest, StatisticsCountEachFeaturesBytesLineForLine) {
    connection->setConnectionState(VuConnection::kSessionState);
    // Screen traffic from the agent (short payloads go uncompressed) and a
    // chat message from the viewer.
    deliver({{1, Bytes(10, 'a')}, {1, Bytes(20, 'b')}, {2, Bytes(5, 'c')}});
    connection->sendPacketWithType(96, bytesCopyOf("hello!!"));
    ASSERT_TRUE(agentReceived(96, 1));
    connection->setPingLabel(40);
    connection->setPingLabel(61);

    // Remote desktop received 10 + 20 + 5 = 35 payload bytes of types 1 and 2, and chat sent the 7
    // bytes of "hello!!". The average ping is (40 + 61) / 2 = 50.5, logged as 50.
    connection->logSessionStatistics();
    std::vector<std::string> lines;
    const std::string prefix = "VuConnection::logSessionStatistics - ";
    // Keeps only this call's lines, with the prefix and line breaks stripped.
    for (auto line : log.lines()) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.starts_with(prefix)) lines.push_back(line.substr(prefix.size()));
    }
    // The image-cache marker replies of `deliver` are not screen traffic.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "------------------Farlink Session Statistics------------------",
                         "Chat Sent - 7 bytes",
                         "Chat Received - 0 bytes",
                         "Remote Desktop Sent - 0 bytes",
                         "Remote Desktop Received - 35 bytes",
                         "System Shell Sent - 0 bytes",
                         "System Shell Received - 0 bytes",
                         "File Transfer Sent - 0 bytes",
                         "File Transfer Receive - 0 bytes",
                         "System Info Sent - 0 bytes",
                         "System Info Received - 0 bytes",
                         "Total Sent - 7 bytes",
                         "Total Received - 35 bytes",
                         "Average Ping - 50 ms",
                         "-----------------------------------------------------------------",
                     }));
}

TEST_F(VuConnectionTest, AFeatureBuiltOnTheFeatureInterfacesAloneIsReachedAndAnswers) {
    connection->setConnectionState(VuConnection::kSessionState);
    // The echo feature registers itself through the connection's feature interfaces and answers an
    // ask with its payload reversed. abc comes back as cba, and no Invalid Packet line is logged.
    const auto echo = fixtures::EchoFeature::create(*connection, connection);
    ASSERT_TRUE(agent->send(fixtures::EchoFeature::kAsk, bytesCopyOf("abc")));
    ASSERT_TRUE(agentReceived(fixtures::EchoFeature::kAnswer, 1));
    EXPECT_EQ(textOf(agent->receivedOfType(fixtures::EchoFeature::kAnswer)[0].data), "cba");
    EXPECT_FALSE(log.contains("Invalid Packet"));
}
