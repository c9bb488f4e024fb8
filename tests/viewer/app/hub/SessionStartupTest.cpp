// The session start-up: after a login against the simulated agent, and on
// its own from a login result, in the order of its steps and with the
// figures it reports.

#include <gtest/gtest.h>

#include <cctype>

#include "viewer/app/hub/SessionStartup.h"
#include "viewer/login/LoginTestSupport.h"
#include "viewer/portforwarding/TunnelSession.h"

namespace {

using namespace std::chrono_literals;
using logintest::Calls;
using logintest::CaseName;
using logintest::PrintTo;
using logintest::LoginOptions;
using logintest::Prompt;
using noxa::Bytes;
using viewer::LoginResult;
using viewer::SessionStartup;
using viewer::VuConnection;

// FakeEvents writes each sink call into the shared Calls log as one text line, so a test can
// compare host calls and event calls as a single ordered sequence. The double and time-point
// arguments are dropped, so expectations see only the event number, its text and its integer
// value.
class FakeEvents : public viewer::SessionEventSink {
public:
    explicit FakeEvents(Calls& calls) : calls_(calls) {}
    void start() override { calls_.add("events.start"); }
    void addEvent(uint32_t event, const std::string& text, int64_t value, double,
                  std::chrono::system_clock::time_point) override {
        // The form "event N 'text' value" is the spelling used by every expected list in the
        // order, prompt and wait tests; changing it breaks all of those literals.
        calls_.add("event " + std::to_string(event) + " '" + text + "' " + std::to_string(value));
    }
    void stop(bool) override { calls_.add("events.stop"); }

private:
    // Held by reference, so the fixture's Calls object must outlive every FakeEvents made from it.
    Calls& calls_;
};

// `Viewer` as the start-up sees it; the tunnels are enabled as `Viewer`
// does, so that the agent sees their query.
class FakeHost : public SessionStartup::Host {
public:
    explicit FakeHost(Calls& calls) : calls_(calls) {}

    void HandleLoadingTextChange(const std::string& key) override { calls_.add("loading " + key); }
    void setDisconnectReason(viewer::ConnectionEndedDef reason) override {
        // " close" is appended only when the reason asks to close, so the expected "reason 7"
        // means reason 7 without closing.
        calls_.add("reason " + std::to_string(reason.reason) + (reason.close ? " close" : ""));
    }
    void setConnectedBefore(bool connected) override { calls_.add(connected ? "connectedBefore" : "notConnected"); }
    void ClearConnectionRTTValues() override { calls_.add("clearRTT"); }
    std::shared_ptr<viewer::SessionEventSink> makeSessionEventsDispatcher(const std::string& userName,
                                                                          const std::string& requestID,
                                                                          const std::string& loginKey) override {
        // The three launch values are logged so the order test can check that the Username,
        // RequestID and LoginKey it set in the session reach the dispatcher. A new FakeEvents on
        // the same log is returned, so the sink's events interleave with the host's calls.
        calls_.add("makeEvents " + userName + " " + requestID + " " + loginKey);
        return std::make_shared<FakeEvents>(calls_);
    }
    void HandleConnectionEstablished() override { calls_.add("established"); }
    void SaveMasterPasswd(std::optional<std::string> password) override {
        // An absent password is logged as "(none)", which lets the kept-password cases tell a
        // missing value apart from an empty one.
        calls_.add("saveMaster " + password.value_or("(none)"));
    }
    void SaveRemoteCredentials(std::optional<std::string> user, std::optional<std::string> password) override {
        calls_.add("saveRemote " + user.value_or("(none)") + " " + password.value_or("(none)"));
    }
    void AddSessionToActiveSessions() override { calls_.add("activeSessions"); }
    // Returns the field the tests set. The start-up measures its reported time from it: the order
    // test moves it 5 s back and expects 5000.
    platform::WallTime ConnectionStartTime() override { return connectionStartTime; }
    void enableTcpTunel(const std::shared_ptr<VuConnection>& connection) override {
        calls_.add("tunnels");
        // The tunnel session is kept in the host so it stays alive after the start-up returns, and
        // its query can still reach the agent; the order test waits for that packet.
        tunnels = viewer::TunnelSession::enableTcpTunel(*connection, connection,
                                                        viewer::NoxaTunelSettingsManager::defaultObject());
    }
    std::string GetLocalMonitorsInfoXML() override { return monitors; }

    platform::WallTime connectionStartTime;
    std::string monitors;
    std::shared_ptr<viewer::TunnelSession> tunnels;

private:
    Calls& calls_;
};

class StartupFixture : public logintest::LoginFixture {
protected:
    // setUpLogin runs first because the host, the start time and the hook below use the calls log,
    // the clock and the viewer that the login fixture provides.
    void setUpStartup() {
        setUpLogin();
        host = std::make_shared<FakeHost>(*calls);
        // With the start time equal to the clock's current time, a start-up with no simulated time
        // passing reports zero elapsed time unless a test moves this value.
        host->connectionStartTime = clock->wallNow();
        settings.viewerVersion = "7.1.0";
        // The audio restart only logs "remoteAudio", which places it in the expected order between
        // "activeSessions" and "tunnels".
        settings.restartRemoteAudio = [this](const std::shared_ptr<VuConnection>&) { calls->add("remoteAudio"); };
        // After each successful login, the hook builds a fresh SessionStartup on the login's
        // connection, runs it, and stores its connectionTime in the atomic field that the test
        // thread reads later.
        viewer->onLoginSucceeded = [this](const std::shared_ptr<VuConnection>& c, LoginResult result) {
            SessionStartup startup(host, session, settings);
            startup.run(c, std::move(result));
            connectionTime = startup.connectionTime();
        };
    }
    void tearDownStartup() {
        // The host, and with it any tunnel session it holds, is dropped before the login fixture
        // is torn down.
        host.reset();
        tearDownLogin();
    }

    // Starts the login; the start-up follows its success.
    void startLogin(fixtures::FakeAgentLogin::Script script, LoginOptions options = {}) {
        // The flavour is copied into the start-up settings before the login starts, so the
        // start-up run by the hook sees the same flavour as the login.
        settings.launchFlavour = options.launchFlavour;
        start(std::move(script), options);
    }
    // The session runs once the start-up's last step is done.
    bool waitForSession() {
        // Runs the main queue for up to 20 s until the connection is in session state and no
        // longer waits for a user answer. It returns false on timeout so the caller's ASSERT fails
        // instead of hanging.
        if (!main->runUntil(
                [this] {
                    return connection->ConnectionState() == VuConnection::kSessionState &&
                           !connection->WaitingForUserInteration();
                },
                20s)) {
            return false;
        }
        main->drain();  // what the steps queued for the main queue
        return true;
    }
    // Runs the start-up alone on a fresh connection.
    void runStartup(LoginResult result, bool direct = false) {
        // Replaces the fixture's connection with a new one on the same socket. atomic_store is
        // used so readers of the shared pointer always see a whole value.
        std::atomic_store(&connection, VuConnection::initWithSocket(socket, 0, direct, {}));
        SessionStartup startup(host, session, settings);
        startup.run(connection, std::move(result));
        connectionTime = startup.connectionTime();
        // Draining runs whatever the steps posted to the main queue before the test checks the
        // calls and timings.
        main->drain();
    }

    std::shared_ptr<FakeHost> host;
    SessionStartup::Settings settings;
    // Starts at -1, so a test whose start-up never ran sees -1 rather than a plausible time.
    std::atomic<int32_t> connectionTime{-1};
};

class SessionStartupTest : public testing::Test, public StartupFixture {
protected:
    void SetUp() override { setUpStartup(); }
    void TearDown() override { tearDownStartup(); }
};

template <typename Case>
class StartupCaseTest : public testing::TestWithParam<Case>, public StartupFixture {
protected:
    void SetUp() override { setUpStartup(); }
    void TearDown() override { tearDownStartup(); }
};

// A gateway candidate at a fixed address and port. It gives tests the gateway kind of connection,
// whose report is the "GW TCP <-> TCP | Secure" event.
LoginOptions throughGateway() {
    LoginOptions options;
    options.candidate = viewer::RemoteConnectionData("10.0.0.1", 443, viewer::RemoteConnectionData::kThroughGateway);
    return options;
}

// `text` in random markers: "<b>", 64 letters or digits, "</b>", the text,
// "<a>", 64 letters or digits, "></a>".
bool inMarkers(const std::string& packet, const std::string& text) {
    // random(at) holds when 64 bytes exist from `at` and every one of them is a letter or digit.
    const auto random = [&](size_t at) {
        return at + 64 <= packet.size() &&
               std::all_of(packet.begin() + long(at), packet.begin() + long(at + 64),
                           [](unsigned char c) { return std::isalnum(c) != 0; });
    };
    const std::string middle = "</b>" + text + "<a>";
    // tail is where the second random run starts: 3 bytes for "<b>", then 64, then middle, which
    // is 7 bytes plus the text. For a 10-byte text, middle is 17 and tail is 84, so the packet
    // must be 84 + 64 + 5 = 153 bytes long.
    const size_t tail = 3 + 64 + middle.size();
    // Offset 67 is 3 + 64, the first byte after "<b>" and the first random run; the final check
    // requires "></a>" to end the packet exactly.
    return packet.size() == tail + 64 + 5 && packet.rfind("<b>", 0) == 0 && random(3) &&
           packet.compare(67, middle.size(), middle) == 0 && random(tail) && packet.substr(tail + 64) == "></a>";
}

// direct, candidateKind, launchFlavour and aesKeySize shape the login. connectionEvents are the
// events expected between "event 1" and the version event. eventsStarted says whether the sink's
// start is expected, and title is the text expected in event 400.
struct OrderCase {
    const char* name;
    bool direct;
    std::optional<uint32_t> candidateKind;
    int64_t launchFlavour;
    std::optional<int> aesKeySize;
    std::vector<std::string> connectionEvents;
    bool eventsStarted;
    std::string title;
};

using StartupOrderTest = StartupCaseTest<OrderCase>;

TEST_P(StartupOrderTest, RunsInOrderAndReportsTheConnection) {
    const auto& c = GetParam();
    // The values 10, 11 and 12 reappear as the values of events 4700, 4701 and 4702 in the cases'
    // expected lists.
    session->updateTimings([](viewer::SessionTimings& timings) {
        timings.queryTime = 11;
        timings.tcpConnectionTime = 12;
        timings.ServerByIdWebQueryTime = 10;
    });
    session->updateLaunch([](viewer::LaunchValues& launch) {
        launch.Username = "tech";
        launch.RequestID = "REQ-1";
        launch.LoginKey = "LK-9";
    });
    // Five seconds before now, so with no prompt or wait time the reported connection time, and
    // the value of event 802 in the cases, is 5000.
    host->connectionStartTime = clock->wallNow() - 5s;
    LoginOptions options;
    options.direct = c.direct;
    // Without a kind the candidate is left at its default, as in the third case.
    if (c.candidateKind) options.candidate = viewer::RemoteConnectionData("192.168.1.9", 5650, *c.candidateKind);
    options.launchFlavour = c.launchFlavour;
    fixtures::FakeAgentLogin::Script script;
    script.aesKeySize = c.aesKeySize;
    startLogin(script, options);
    ASSERT_TRUE(waitForSession());

    // The expected sequence is: the host's preparation calls, the optional events.start, the
    // established call, a remote-credentials save with nothing to save, event 1, the case's
    // events, the version and title events, and then the active-session, audio and tunnel steps.
    std::vector<std::string> expected = {"reason 7", "connectedBefore", "clearRTT", "makeEvents tech REQ-1 LK-9"};
    if (c.eventsStarted) expected.push_back("events.start");
    expected.insert(expected.end(), {"established", "saveRemote (none) (none)", "event 1 '' 0"});
    expected.insert(expected.end(), c.connectionEvents.begin(), c.connectionEvents.end());
    expected.insert(expected.end(), {"event 10 'VIEWER MAC v.7.1.0 | AGENT_WIN v. 9.4.1' 0",
                                     "event 400 '" + c.title + "' 0", "activeSessions", "remoteAudio", "tunnels"});
    std::vector<std::string> seen;
    // Loading and chat calls are left out of the order comparison; the loading texts are checked
    // on their own on the next lines.
    for (const auto& call : calls->all()) {
        if (call.rfind("loading ", 0) != 0 && call.rfind("chat ", 0) != 0) seen.push_back(call);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(calls->starting("loading "), (std::vector<std::string>{"loading starting_", "loading login_ok"}));
    EXPECT_EQ(connectionTime.load(), 5000);

    // The agent sees the keep-alive, the feature-blocking permission and
    // the tunnels' query, in that order.
    ASSERT_TRUE(agent->waitUntil(
        [](const auto& packets) {
            // Waits until packet type 260, which the comment above calls the tunnels' query, has
            // reached the agent.
            return std::any_of(packets.begin(), packets.end(), [](const auto& p) { return p.type == 260; });
        },
        main.get()));
    std::vector<uint32_t> order;
    std::string permission;
    for (const auto& packet : agent->received()) {
        // Only the three packet types of interest are kept, in arrival order, so other traffic in
        // between does not matter.
        if (packet.type == 0x81000000 || packet.type == 102 || packet.type == 260) order.push_back(packet.type);
        if (packet.type == 102) permission = logintest::textOf(packet);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{0x81000000, 102, 260}));
    // The permission text must carry the XML wrapped in random markers; on failure the whole text
    // is printed.
    EXPECT_TRUE(inMarkers(permission, "<ALLOW_USER_TO_BLOCK_FEATURES>false</ALLOW_USER_TO_BLOCK_FEATURES>"))
        << permission;
}

// The events that every case shares between its own leading events and its trailing events.
const std::vector<std::string> kCommonEvents = {"event 4700 '' 10", "event 4704 '' 0", "event 4705 '' 0",
                                                "event 4706 '' 0",  "event 4707 '' 0", "event 804 '' 0",
                                                "event 805 '' 0",   "event 4708 '' 0"};

// Returns before + kCommonEvents + after. The first parameter is taken by value so it can be
// extended and returned.
std::vector<std::string> events(std::vector<std::string> before, const std::vector<std::string>& after) {
    before.insert(before.end(), kCommonEvents.begin(), kCommonEvents.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

// The third case has no candidate and flavour 2. It expects no events.start and no event 802,
// while keeping the same leading events as the gateway case.
INSTANTIATE_TEST_SUITE_P(
    Connections, StartupOrderTest,
    testing::Values(OrderCase{"through_the_gateway", false, viewer::RemoteConnectionData::kThroughGateway, 1,
                              std::nullopt,
                              events({"event 4701 '' 11", "event 4702 '' 12", "event 4703 '' 0"},
                                     {"event 802 'GW TCP <-> TCP | Secure' 5000"}),
                              true, "farlink-viewer Mac - v.7.1.0"},
                    OrderCase{"direct", true, viewer::RemoteConnectionData::kDirectPeer, 5, 256,
                              events({"event 4701 '' 11"}, {"event 802 'P2P TCP | AES-256' 5000"}), true,
                              "farlink-viewer - v.7.1.0"},
                    OrderCase{"no_candidate_end_user_flavour", false, std::nullopt, 2, 192,
                              events({"event 4701 '' 11", "event 4702 '' 12", "event 4703 '' 0"}, {}), false,
                              "farlink-viewer Mac - v.7.1.0"}),
    CaseName());

// The prompt answer advances the clock 1.5 s before confirming with "password", so all simulated
// time passes inside the prompt.
TEST_F(SessionStartupTest, PromptTimeIsTakenFromTheSessionStartAndReported) {
    viewer->answerPrompt = [this](VuConnection& c, Prompt) {
        clock->advance(1500ms);
        c.HandleMasterPasswordAuthOkClick("password");
    };
    fixtures::FakeAgentLogin::Script script;
    // The first session-start answer asks for authentication, which triggers the prompt; the
    // second accepts.
    script.sessionStartAnswers = {"AUTH_REQUIRED<AUTH_TYPE>1</AUTH_TYPE>", "OK"};
    startLogin(script, throughGateway());
    ASSERT_TRUE(waitForSession());
    // The whole 1.5 s went to the prompt: neither the session start nor the
    // connection took any of it.
    EXPECT_EQ(session->timings()->sessionStartTime, 0);
    EXPECT_EQ(calls->count("event 4707 '' 0"), 1u);
    // Event 804 carries the prompt time of 1500.
    EXPECT_EQ(calls->count("event 804 '' 1500"), 1u);
    // 1500 ms elapsed since the start time, minus the 1500 ms prompt time, gives 0.
    EXPECT_EQ(connectionTime.load(), 0);
    // The password typed at the prompt is saved as the master password, and no remote credentials
    // are saved.
    EXPECT_EQ(calls->starting("save"), std::vector<std::string>{"saveMaster password"});
}

// step is the clock advance before each ready answer. waiting is the value expected in event 805,
// and clientReady is the expected clientReadyTime.
struct WaitCase {
    const char* name;
    std::chrono::milliseconds step;
    int32_t waiting;
    int32_t clientReady;
};

using StartupWaitTest = StartupCaseTest<WaitCase>;

TEST_P(StartupWaitTest, ShortWaitsForTheRemoteUserCountAsNone) {
    const auto& c = GetParam();
    // Time passes before each answer: three "WAITING", then "OK". The wait
    // runs from the first "WAITING".
    fixtures::FakeAgentLogin::Script script;
    script.readyAnswers = {"WAITING", "WAITING", "WAITING", "OK"};
    // The clock moves by step before each of the four answers, so four steps pass in all.
    script.beforeReadyAnswer = [this, step = c.step](const std::string&) { clock->advance(step); };
    startLogin(script, throughGateway());
    ASSERT_TRUE(waitForSession());
    EXPECT_EQ(session->timings()->clientReadyTime, c.clientReady);
    EXPECT_EQ(calls->count("event 805 '' " + std::to_string(c.waiting)), 1u);
    // All the time went to the ready exchange.
    const int32_t netTime = int32_t(4 * c.step.count()) - c.waiting;
    EXPECT_EQ(session->connectionTime.load(), netTime);
    EXPECT_EQ(calls->count("event 802 'GW TCP <-> TCP | Secure' " + std::to_string(netTime)), 1u);
}

// The long case's wait is 3 × 700 = 2100 and is reported; the short case's 900 is not.
INSTANTIATE_TEST_SUITE_P(Waits, StartupWaitTest,
                         testing::Values(WaitCase{"long", 700ms, 2100, 700}, WaitCase{"short", 300ms, 0, 1200}),
                         CaseName());

// master, user and pass go into the login result; saved is the one save call expected.
struct KeptCase {
    const char* name;
    std::optional<std::string> master, user, pass;
    std::string saved;
};

using StartupKeptTest = StartupCaseTest<KeptCase>;

// The start-up runs alone from a hand-made result, with no login beforehand.
TEST_P(StartupKeptTest, KeepsTheMasterPasswordElseTheAccountUsed) {
    const auto& c = GetParam();
    LoginResult result;
    result.masterPass = c.master;
    result.user = c.user;
    result.pass = c.pass;
    runStartup(std::move(result));
    EXPECT_EQ(calls->starting("save"), std::vector<std::string>{c.saved});
}

// A master password wins even when an account is also given. With neither, the remote save is
// still made, with "(none)" for both values.
INSTANTIATE_TEST_SUITE_P(Answers, StartupKeptTest,
                         testing::Values(KeptCase{"master", "m", "ann", "secret", "saveMaster m"},
                                         KeptCase{"account", std::nullopt, "ann", "secret", "saveRemote ann secret"},
                                         KeptCase{"none", std::nullopt, std::nullopt, std::nullopt,
                                                  "saveRemote (none) (none)"}),
                         CaseName());

TEST_F(SessionStartupTest, NegativeNetTimeIsReportedAs3000AndTheMonitorsAreDescribed) {
    // The start time is now and the clock does not move, so 0 ms have elapsed.
    host->connectionStartTime = clock->wallNow();
    host->monitors = "<monitors count=\"1\"/>";
    LoginResult result;
    // Net time is 0 − 2000 − 0 = −2000; being negative, it is reported as 3000, both to the caller
    // and in the session.
    result.promptTime = 2000;
    result.waitingforuserTime = 999;  // counts as none
    // Runs on a direct connection.
    runStartup(std::move(result), true);
    EXPECT_EQ(connectionTime.load(), 3000);
    EXPECT_EQ(session->connectionTime.load(), 3000);
    EXPECT_EQ(calls->count("event 805 '' 0"), 1u);
    // The host's monitors text is sent unchanged as the text of event 4713.
    EXPECT_EQ(calls->count("event 4713 '<monitors count=\"1\"/>' 0"), 1u);
    // Running the start-up alone still leaves the connection in session state, with no user
    // interaction pending.
    EXPECT_EQ(connection->ConnectionState(), VuConnection::kSessionState);
    EXPECT_FALSE(connection->WaitingForUserInteration());
}

// These checks call the static text builders and need no fixture.
TEST(SessionStartupTexts, TitlesAndVersionTexts) {
    const std::pair<int64_t, std::string> titles[] = {
        {0, "farlink-viewer Mac for Hubfold - v.7.1"}, {3, "farlink-viewer Mac for Hubfold - v.7.1"},
        {6, "farlink-viewer Mac for Hubfold - v.7.1"}, {5, "farlink-viewer - v.7.1"},
        {7, "Jessa Wexo Viewer - v.7.1"},              {1, "farlink-viewer Mac - v.7.1"},
        {-1, "farlink-viewer Mac - v.7.1"},
    };
    // Flavours 0, 3 and 6 share one title, and −1 gives the same title as 1.
    for (const auto& [flavour, title] : titles) EXPECT_EQ(SessionStartup::applicationTitle(flavour, "7.1"), title);
    EXPECT_EQ(SessionStartup::versionText("7.1", 1, "9.4"), "VIEWER MAC v.7.1 | AGENT_MAC v. 9.4");
    EXPECT_EQ(SessionStartup::versionText("7.1", 2, "9.4"), "VIEWER MAC v.7.1 | AGENT_LINUX v. 9.4");
    // An empty agent version and platform 3 still give text, with empty parts.
    EXPECT_EQ(SessionStartup::versionText("7.1", 3, ""), "VIEWER MAC v.7.1 | AGENT_ v. ");
}

}  // namespace
