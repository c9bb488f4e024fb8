/*
 * Shared fixture for the login tests. The fake viewer, gateway and events sink write each call as
 * a line of text into one mutex-guarded `Calls`, which tests read from any thread.
 * `LoginTest::SetUp` installs a fake clock and a headless main queue, starts a network thread and
 * a listening fake agent, and connects a loopback socket. Its frame reader forwards each frame to
 * whatever connection is stored at that moment. `start` then builds the connection and the
 * handshake and sends the hello, and the wait helpers poll the main queue until a call, stage or
 * session state appears.
 */
#pragma once

// What the login tests share: a connection on a loopback socket that logs
// in against the simulated agent, and fakes of the session coordinator, the
// gateway client and the session events dispatcher that note every call.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/FrameReader.h"
#include "support/LogCapture.h"
#include "viewer/transport/GatewayLink.h"
#include "viewer/transport/LoginViewer.h"
#include "viewer/transport/VuConnection.h"
#include "viewer/transport/VuLoginHandshake.h"

namespace logintest {

using namespace std::chrono_literals;

// The calls the fakes noted, in order, from any thread.
class Calls {
public:
    // Appends under the mutex so fakes running on the network thread and on the main queue can
    // record concurrently.
    void add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Returns a copy, so callers iterate without holding the lock.
    std::vector<std::string> all() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Counts exact matches only; "events.stop" does not match "events.stop2".
    size_t count(const std::string& call) const {
        const auto calls = all();
        return size_t(std::count(calls.begin(), calls.end(), call));
    }
    // The calls that begin with `prefix`, in order.
    std::vector<std::string> starting(const std::string& prefix) const {
        std::vector<std::string> result;
        for (const auto& call : all()) {
            // `rfind(prefix, 0) == 0` is a starts-with test: "event 5 'x' 1" is kept for the
            // prefix "event ".
            if (call.rfind(prefix, 0) == 0) result.push_back(call);
        }
        return result;
    }

private:
    // Mutable so the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

class FakeEvents : public viewer::SessionEventSink {
public:
    explicit FakeEvents(Calls& calls) : calls_(calls) {}
    void start() override { calls_.add("events.start"); }
    void addEvent(uint32_t event, const std::string& text, int64_t value, double,
                  std::chrono::system_clock::time_point) override {
        // Recorded as "event <id> '<text>' <value>"; the double and the time point are ignored.
        calls_.add("event " + std::to_string(event) + " '" + text + "' " + std::to_string(value));
    }
    void stop(bool) override { calls_.add("events.stop"); }

private:
    Calls& calls_;
};

class FakeGateway : public viewer::GatewayLink {
public:
    explicit FakeGateway(Calls& calls) : calls_(calls) {}
    void handleConnectionFailed() override { calls_.add("gateway.failed"); }
    // Returns whatever `start` copied from the options, empty by default.
    std::optional<viewer::RemoteConnectionData> getCurrentConnectionData() override { return candidate; }
    void addPacket(uint64_t, uint32_t) override {}

    std::optional<viewer::RemoteConnectionData> candidate;

private:
    Calls& calls_;
};

enum class Prompt { MasterPassword, RemoteAccount, TwoFactor };

// `Viewer` as the login and the connection see it. Prompts are answered by
// `answerPrompt`, run from the main queue after the prompt shows, as the
// session window would.
class FakeLoginViewer : public viewer::LoginViewer, public viewer::SessionWindowReceiver {
public:
    explicit FakeLoginViewer(Calls& calls) : calls_(calls) {}

    void HandleLoadingTextChange(const std::string& key) override { calls_.add("loading " + key); }
    void handleMasterPasswordRequired() override { show(Prompt::MasterPassword, "prompt master"); }
    void handleRemoteAccountAuthenticationRequired() override { show(Prompt::RemoteAccount, "prompt remote"); }
    void handleTFACodeAuthenticationRequired() override { show(Prompt::TwoFactor, "prompt twofa"); }
    std::optional<std::string> MasterPasswd() override { return savedMasterPassword; }
    std::optional<std::string> RemoteUser() override { return savedUser; }
    std::optional<std::string> RemotePassword() override { return savedPassword; }
    // A missing password is recorded as "(none)".
    void SaveMasterPasswd(std::optional<std::string> password) override {
        calls_.add("saveMaster " + password.value_or("(none)"));
    }
    void SaveRemoteCredentials(std::optional<std::string> user, std::optional<std::string> password) override {
        calls_.add("saveRemote " + user.value_or("(none)") + " " + password.value_or("(none)"));
    }
    void setDisconnectReason(viewer::ConnectionEndedDef reason) override {
        // " close" is appended only when the reason asks to close.
        calls_.add("reason " + std::to_string(reason.reason) + (reason.close ? " close" : ""));
    }
    void HandleTooManySessionsStatus() override { calls_.add("tooManySessions"); }
    void HandleSessionDeclinedByUser() override { calls_.add("declined"); }
    void HandleUnableToAlertUser() override { calls_.add("unableToAlert"); }
    void setAppletFlag(bool applet) override { calls_.add(applet ? "applet" : "service"); }
    void setConnectedBefore(bool connected) override { calls_.add(connected ? "connectedBefore" : "notConnected"); }
    void ClearConnectionRTTValues() override { calls_.add("clearRTT"); }
    // Each call makes a new sink writing into the same `Calls`, so events from every dispatcher
    // appear in one ordered list.
    std::shared_ptr<viewer::SessionEventSink> makeSessionEventsDispatcher(const std::string& userName,
                                                                          const std::string& requestID,
                                                                          const std::string& loginKey) override {
        calls_.add("makeEvents " + userName + " " + requestID + " " + loginKey);
        return std::make_shared<FakeEvents>(calls_);
    }
    void HandleConnectionEstablished() override { calls_.add("established"); }
    void AddSessionToActiveSessions() override { calls_.add("activeSessions"); }
    platform::WallTime ConnectionStartTime() override { return connectionStartTime; }

    void HandleNewChatPacket(uint32_t type, noxa::ByteView) override { calls_.add("chat " + std::to_string(type)); }
    void HandleNewFTPPacket(uint32_t, noxa::ByteView) override {}
    void HandleMonitorsData(noxa::ByteView) override {}
    void ProcessMouseFeedback(uint32_t, noxa::ByteView) override {}
    bool GetRemoteCursorStatus() override { return false; }
    void UpdateLastActivityTime() override {}
    void HandlePingUpdate(uint32_t) override {}
    std::string getSettingsWithKey(const std::string&) override { return {}; }
    std::shared_ptr<viewer::ClipboardReceiver> clipboardManager() override { return nullptr; }
    bool isVaultDisabled() override { return false; }

    std::optional<std::string> savedMasterPassword;
    std::optional<std::string> savedUser;
    std::optional<std::string> savedPassword;
    platform::WallTime connectionStartTime;
    std::function<void(viewer::VuConnection&, Prompt)> answerPrompt;
    // Held weakly so the viewer doesn't keep the connection alive; `show` locks it and skips the
    // answer once the connection is gone.
    std::weak_ptr<viewer::VuConnection> connection;

private:
    // Records the prompt first, so tests can wait for it even when no answer is set. The answer is
    // posted to the main queue rather than run inline, so it comes after the connection has
    // finished the call that raised the prompt. The lambda captures `this`, so the viewer must
    // outlive any drain of that queue.
    void show(Prompt prompt, std::string call) {
        calls_.add(std::move(call));
        if (!answerPrompt) return;
        platform::MainQueue::shared().async([this, prompt] {
            if (const auto c = connection.lock()) answerPrompt(*c, prompt);
        });
    }

    Calls& calls_;
};

inline std::string textOf(const viewer::VuPacket& packet) {
    return std::string(packet.data.begin(), packet.data.end());
}

struct LoginOptions {
    // Default options: not direct, no gateway candidate, launch flavour 0, no audio restart hook.
    bool direct = false;
    std::optional<viewer::RemoteConnectionData> candidate;
    int64_t launchFlavour = 0;
    std::function<void(const std::shared_ptr<viewer::VuConnection>&)> restartRemoteAudio;
};

class LoginTest : public testing::Test {
protected:
    // The clock and main queue are installed before the network thread and agent exist, and the
    // viewer's start time comes from the fake clock. The reader loads `connection` atomically for
    // every frame; until `start` stores one, frames are dropped. The three waits make sure the
    // socket connected, the agent saw the viewer and the reader is live before any test starts.
    void SetUp() override {
        log = std::make_unique<LogCapture>();
        calls = std::make_unique<Calls>();
        session = std::make_shared<viewer::ServerSessionData>();
        viewer = std::make_shared<FakeLoginViewer>(*calls);
        viewer->connectionStartTime = clock->wallNow();
        gateway = std::make_shared<FakeGateway>(*calls);
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        network = std::make_unique<platform::NetworkThread>();
        agent = fixtures::FakeAgent::listen(*network, *main);
        ASSERT_TRUE(agent);
        socket = platform::TcpSocket::create(*network);
        reader = fixtures::FrameReader::readFrom(socket, [this](noxa::Bytes frame) {
            if (auto c = std::atomic_load(&connection)) c->ProcessRawPacket(std::move(frame));
        });
        ASSERT_TRUE(socket->connect("127.0.0.1", agent->port(), 2s));
        ASSERT_TRUE(agent->waitForViewer());
        ASSERT_TRUE(main->runUntil([this] { return reader->connected(); }, 5s));
    }

    void TearDown() override {
        // Clears the connection first, so frames still arriving on the network thread stop being
        // forwarded.
        std::atomic_store(&connection, std::shared_ptr<viewer::VuConnection>());
        login.reset();
        if (agent) agent->setPacketHandler({});
        // An empty task run on the network thread returns only after the work already queued
        // there, so no callback is still running when the agent, reader and socket are destroyed
        // below.
        network->sync([] {});
        main->drain();
        agentLogin.reset();
        agent.reset();
        reader.reset();
        socket.reset();
        network.reset();
        log.reset();
    }

    // Starts the login against an agent playing `script`.
    void start(fixtures::FakeAgentLogin::Script script, LoginOptions options = {}) {
        // The connection sends session-window calls to the fake viewer and gateway calls to the
        // fake gateway. The viewer keeps a weak reference, so prompt answers can reach it.
        viewer::VuConnectionReceivers receivers;
        receivers.sessionWindow = viewer;
        receivers.gateway = gateway;
        gateway->candidate = options.candidate;
        std::atomic_store(&connection, viewer::VuConnection::initWithSocket(socket, 0, options.direct, receivers));
        viewer->connection = connection;
        agentLogin = std::make_unique<fixtures::FakeAgentLogin>(agent, script);
        viewer::ServerInfo server;
        // The server list holds one entry carrying the script's password.
        server.ServerPasswd = script.password;
        session->servers.set({server});
        viewer::VuLoginHandshake::Settings settings;
        settings.launchFlavour = options.launchFlavour;
        settings.viewerVersion = "7.1.0";
        settings.restartRemoteAudio = options.restartRemoteAudio;
        login = std::make_shared<viewer::VuLoginHandshake>(connection, session, script.userName, viewer, settings);
        // The handshake is installed as the login handler before the hello goes out, so the
        // agent's first reply already has somewhere to land.
        connection->setLoginHandler(login);
        login->sendHello();
    }

    bool waitForStage1() {
        return main->runUntil([this] { return agentLogin->stage1().has_value(); }, 10s);
    }
    // The session runs once the start-up's last step is done.
    bool waitForSession() {
        // A session counts as running once the connection is in session state and is not waiting
        // on a user prompt, checked for up to 20s. The final drain runs whatever the last steps
        // queued.
        if (!main->runUntil(
                [this] {
                    return connection->ConnectionState() == viewer::VuConnection::kSessionState &&
                           !connection->WaitingForUserInteration();
                },
                20s)) {
            return false;
        }
        main->drain();  // what the steps queued for the main queue
        return true;
    }
    bool waitForCall(const std::string& call) {
        return main->runUntil([&] { return calls->count(call) > 0; }, 10s);
    }
    // A stopped login is recognised by the gateway being told the connection failed.
    bool waitForStop() { return waitForCall("gateway.failed"); }
    bool logged(std::string_view line) const { return log->contains(std::string(line)); }

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<Calls> calls;
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network;
    std::shared_ptr<fixtures::FakeAgent> agent;
    std::unique_ptr<fixtures::FakeAgentLogin> agentLogin;
    std::shared_ptr<platform::TcpSocket> socket;
    std::shared_ptr<fixtures::FrameReader> reader;
    std::shared_ptr<viewer::VuConnection> connection;
    std::shared_ptr<viewer::ServerSessionData> session;
    std::shared_ptr<FakeLoginViewer> viewer;
    std::shared_ptr<FakeGateway> gateway;
    std::shared_ptr<viewer::VuLoginHandshake> login;
};

}  // namespace logintest
