#pragma once

// What the login tests share: a connection on a loopback socket that logs
// in against the simulated agent, and fakes of the session coordinator, the
// gateway client and the chat that note every call.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/FrameReader.h"
#include "platform/MainQueue.h"
#include "support/LogCapture.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/gateway/GatewayLink.h"
#include "viewer/login/LoginViewer.h"
#include "viewer/login/VuLoginHandshake.h"

namespace logintest {

using namespace std::chrono_literals;

// The calls the fakes noted, in order, from any thread.
class Calls {
public:
    void add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> all() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    size_t count(const std::string& call) const {
        const auto calls = all();
        return size_t(std::count(calls.begin(), calls.end(), call));
    }
    // The calls that begin with `prefix`, in order.
    std::vector<std::string> starting(const std::string& prefix) const {
        std::vector<std::string> result;
        for (const auto& call : all()) {
            if (call.rfind(prefix, 0) == 0) result.push_back(call);
        }
        return result;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

class FakeGateway : public viewer::GatewayLink {
public:
    explicit FakeGateway(Calls& calls) : calls_(calls) {}
    void handleConnectionFailed() override { calls_.add("gateway.failed"); }
    std::optional<viewer::RemoteConnectionData> getCurrentConnectionData() override { return candidate; }
    void addPacket(uint64_t, uint32_t) override {}

    std::optional<viewer::RemoteConnectionData> candidate;

private:
    Calls& calls_;
};

// The chat's ear for the remote user's nickname (99).
class FakeChat : public viewer::PacketReceiver {
public:
    explicit FakeChat(Calls& calls) : calls_(calls) {}
    void receivePacket(uint32_t type, noxa::ByteView) override { calls_.add("chat " + std::to_string(type)); }

private:
    Calls& calls_;
};

enum class Prompt { MasterPassword, RemoteAccount, TwoFactor };

// `Viewer` as the login sees it. Prompts are answered by `answerPrompt`, run
// from the main queue after the prompt shows, as the session window would.
// The result of an accepted login is kept, or handed to `onLoginSucceeded`.
class FakeLoginViewer : public viewer::LoginViewer {
public:
    explicit FakeLoginViewer(Calls& calls) : calls_(calls) {}

    void HandleLoadingTextChange(const std::string& key) override { calls_.add("loading " + key); }
    void handleMasterPasswordRequired() override { show(Prompt::MasterPassword, "prompt master"); }
    void handleRemoteAccountAuthenticationRequired() override { show(Prompt::RemoteAccount, "prompt remote"); }
    void handleTFACodeAuthenticationRequired() override { show(Prompt::TwoFactor, "prompt twofa"); }
    std::optional<std::string> MasterPasswd() override { return savedMasterPassword; }
    std::optional<std::string> RemoteUser() override { return savedUser; }
    std::optional<std::string> RemotePassword() override { return savedPassword; }
    void setDisconnectReason(viewer::ConnectionEndedDef reason) override {
        calls_.add("reason " + std::to_string(reason.reason) + (reason.close ? " close" : ""));
    }
    void HandleTooManySessionsStatus() override { calls_.add("tooManySessions"); }
    void HandleSessionDeclinedByUser() override { calls_.add("declined"); }
    void HandleUnableToAlertUser() override { calls_.add("unableToAlert"); }
    void setAppletFlag(bool applet) override { calls_.add(applet ? "applet" : "service"); }
    void HandleLoginSucceeded(const std::shared_ptr<viewer::VuConnection>& connection,
                              viewer::LoginResult result) override {
        if (onLoginSucceeded) onLoginSucceeded(connection, std::move(result));
        std::lock_guard lock(mutex_);
        ++results_;
        if (!onLoginSucceeded) result_ = std::move(result);
    }

    size_t results() const {
        std::lock_guard lock(mutex_);
        return results_;
    }
    // The kept result's figures and answers, or nothing.
    template <typename Read>
    auto withResult(Read read) const {
        std::lock_guard lock(mutex_);
        return read(*result_);
    }
    // What the start-up would keep for a reconnection, in the words of the
    // start-up's fake: "saveMaster <password>" or "saveRemote <user> <password>".
    std::string kept() const {
        return withResult([](const viewer::LoginResult& r) {
            if (r.masterPass) return "saveMaster " + *r.masterPass;
            return "saveRemote " + r.user.value_or("(none)") + " " + r.pass.value_or("(none)");
        });
    }

    std::optional<std::string> savedMasterPassword;
    std::optional<std::string> savedUser;
    std::optional<std::string> savedPassword;
    std::function<void(viewer::VuConnection&, Prompt)> answerPrompt;
    std::function<void(const std::shared_ptr<viewer::VuConnection>&, viewer::LoginResult)> onLoginSucceeded;
    std::weak_ptr<viewer::VuConnection> connection;

private:
    void show(Prompt prompt, std::string call) {
        calls_.add(std::move(call));
        if (!answerPrompt) return;
        platform::MainQueue::shared().async([this, prompt] {
            if (const auto c = connection.lock()) answerPrompt(*c, prompt);
        });
    }

    Calls& calls_;
    mutable std::mutex mutex_;
    size_t results_ = 0;
    std::optional<viewer::LoginResult> result_;
};

inline std::string textOf(const viewer::VuPacket& packet) {
    return std::string(packet.data.begin(), packet.data.end());
}

struct LoginOptions {
    bool direct = false;
    std::optional<viewer::RemoteConnectionData> candidate;
    int64_t launchFlavour = 0;
};

// Holds the process set-up of one login: the fake clock and main queue,
// the simulated agent on loopback and the viewer's socket to it.
class LoginFixture {
protected:
    void setUpLogin() {
        log = std::make_unique<LogCapture>();
        calls = std::make_unique<Calls>();
        session = std::make_shared<viewer::ServerSessionData>();
        viewer = std::make_shared<FakeLoginViewer>(*calls);
        chat = std::make_shared<FakeChat>(*calls);
        gateway = std::make_shared<FakeGateway>(*calls);
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        network = std::make_unique<platform::NetworkThread>();
        agent = fixtures::FakeAgent::listen(*network, *main);
        ASSERT_TRUE(agent);
        socket = platform::TcpSocket::create(*network);
        reader = fixtures::FrameReader::feed(socket, *network, [this] { return std::atomic_load(&connection); });
        ASSERT_TRUE(socket->connect("127.0.0.1", agent->port(), 2s));
        ASSERT_TRUE(agent->waitForViewer());
        ASSERT_TRUE(main->runUntil([this] { return reader->connected(); }, 5s));
    }

    void tearDownLogin() {
        std::atomic_store(&connection, std::shared_ptr<viewer::VuConnection>());
        login.reset();
        if (agent) agent->setPacketHandler({});
        if (network) network->sync([] {});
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
        viewer::VuConnectionReceivers receivers;
        receivers.gateway = gateway;
        gateway->candidate = options.candidate;
        std::atomic_store(&connection, viewer::VuConnection::initWithSocket(socket, 0, options.direct, receivers));
        connection->registerPackets("chat", {{99, 99, viewer::PacketQueue::Receiving}}, chat);
        viewer->connection = connection;
        agentLogin = std::make_unique<fixtures::FakeAgentLogin>(agent, script);
        viewer::ServerInfo server;
        server.ServerPasswd = script.password;
        session->updateLookup([&server](viewer::LookupValues& lookup) { lookup.servers = {server}; });
        viewer::VuLoginHandshake::Settings settings;
        settings.launchFlavour = options.launchFlavour;
        settings.viewerVersion = "7.1.0";
        login = std::make_shared<viewer::VuLoginHandshake>(connection, session, script.userName, viewer, settings);
        connection->setLoginHandler(login);
        login->sendHello();
    }

    bool waitForStage1() {
        return main->runUntil([this] { return agentLogin->stage1().has_value(); }, 10s);
    }
    // The agent accepted the login and the viewer has its result.
    bool waitForLogin() {
        if (!main->runUntil([this] { return viewer->results() == 1; }, 20s)) return false;
        main->drain();  // what the login queued for the main queue
        return true;
    }
    bool waitForCall(const std::string& call) {
        return main->runUntil([&] { return calls->count(call) > 0; }, 10s);
    }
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
    std::shared_ptr<FakeChat> chat;
    std::shared_ptr<FakeGateway> gateway;
    std::shared_ptr<viewer::VuLoginHandshake> login;
};

class LoginTest : public testing::Test, public LoginFixture {
protected:
    void SetUp() override { setUpLogin(); }
    void TearDown() override { tearDownLogin(); }
};

// The same for a table of cases, one fresh login each.
template <typename Case>
class LoginCaseTest : public testing::TestWithParam<Case>, public LoginFixture {
protected:
    void SetUp() override { setUpLogin(); }
    void TearDown() override { tearDownLogin(); }
};

// Prints a parameterised case by its `name` field in failure messages.
template <typename Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Names a parameterised case after its `name` field.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                        '_');
        return name;
    }
};

}  // namespace logintest
