// The end of the login end to end: secondary authentication with its
// prompts, the ready exchange while the remote user decides, and the
// session start-up with its connection events.

#include <gtest/gtest.h>

#include <cctype>

#include "viewer/transport/LoginTestSupport.h"

namespace {

using namespace std::chrono_literals;
using logintest::LoginOptions;
using logintest::LoginTest;
using logintest::Prompt;
using noxa::Bytes;
using viewer::VuConnection;
using viewer::VuLoginHandshake;

using VuLoginSessionStartTest = LoginTest;

// SHA-256 of the Windows-1252 bytes of "password" and of "p\u00e4ssword"
// (0xE4 for the umlaut), upper-case.
constexpr const char* kPasswordDigest = "5E8DDF12003E1C1FC108FB4E290AF17B4E8CD79624D726B1235E18835931F661";
constexpr const char* kUmlautPasswordDigest = "FE66EF96074324795C1DC683919FE9ACD593E7260FCD98A19F03EEF7224F03DA";

const std::string kMasterPasswordRequired = "AUTH_REQUIRED<AUTH_TYPE>1</AUTH_TYPE>";
const std::string kRemoteAccountRequired = "AUTH_REQUIRED<AUTH_TYPE>2</AUTH_TYPE>";

std::string masterCred(const std::string& digest) { return "<CRED><PASS>" + digest + "</PASS></CRED>"; }

LoginOptions throughGateway() {
    LoginOptions options;
    options.candidate = viewer::RemoteConnectionData("10.0.0.1", 443, viewer::RemoteConnectionData::kThroughGateway);
    return options;
}

// `text` in random markers: "<b>", 64 letters or digits, "</b>", the text,
// "<a>", 64 letters or digits, "></a>".
bool inMarkers(const std::string& packet, const std::string& text) {
    const auto random = [&](size_t at) {
        return at + 64 <= packet.size() &&
               std::all_of(packet.begin() + long(at), packet.begin() + long(at + 64),
                           [](unsigned char c) { return std::isalnum(c) != 0; });
    };
    const std::string middle = "</b>" + text + "<a>";
    const size_t tail = 3 + 64 + middle.size();
    return packet.size() == tail + 64 + 5 && packet.rfind("<b>", 0) == 0 && random(3) &&
           packet.compare(67, middle.size(), middle) == 0 && random(tail) && packet.substr(tail + 64) == "></a>";
}

// Answers every prompt at once: the master password "password", the
// account "ann" / "secret", the code "123456".
void answerAll(VuConnection& connection, Prompt prompt) {
    switch (prompt) {
    case Prompt::MasterPassword:
        connection.HandleMasterPasswordAuthOkClick("password");
        break;
    case Prompt::RemoteAccount:
        connection.HandleRemoteAuthOkClick("ann", "secret");
        break;
    case Prompt::TwoFactor:
        connection.HandleTFAAuthOkClick("123456");
        break;
    }
}

// Each case scripts the agent's answers to the START request, then checks every request that went
// out, which prompts appeared and the single save call. A saved master password or user skips its
// prompt and uses the saved value. A two-factor code is appended to the master credentials, but
// after a remote account it is sent alone.
TEST_F(VuLoginSessionStartTest, SecondaryAuthenticationSendsEachAnswerOnceAndKeepsItForReconnection) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::optional<std::string> savedMaster;
        std::optional<std::string> savedUser;
        std::vector<std::string> prompts;
        std::vector<std::string> requests;
        std::string saved;
    };
    // The last case has only a two-factor step, yet the login still ends with one remote save, of
    // no user and no password.
    const Case cases[] = {
        {"master password prompted",
         {kMasterPasswordRequired, "OK"},
         {},
         {},
         {"prompt master"},
         {"<START/>", "<START/>" + masterCred(kPasswordDigest)},
         "saveMaster password"},
        {"saved master password, no prompt",
         {kMasterPasswordRequired, "OK"},
         "p\xc3\xa4ssword",
         {},
         {},
         {"<START/>", "<START/>" + masterCred(kUmlautPasswordDigest)},
         "saveMaster p\xc3\xa4ssword"},
        {"remote account prompted",
         {kRemoteAccountRequired, "OK"},
         {},
         {},
         {"prompt remote"},
         {"<START/>", "<START/><CRED><USER>ann</USER><PASS>secret</PASS></CRED>"},
         "saveRemote ann secret"},
        {"saved remote account, no prompt",
         {kRemoteAccountRequired, "OK"},
         {},
         "bob",
         {},
         {"<START/>", "<START/><CRED><USER>bob</USER><PASS>(saved)</PASS></CRED>"},
         "saveRemote bob (saved)"},
        {"two-factor after a master password sends both",
         {kMasterPasswordRequired, "TWOFA_REQUIRED", "OK"},
         {},
         {},
         {"prompt master", "prompt twofa"},
         {"<START/>", "<START/>" + masterCred(kPasswordDigest),
          "<START/>" + masterCred(kPasswordDigest) + "<TWOFA>123456</TWOFA>"},
         "saveMaster password"},
        {"two-factor after a remote account sends the code alone",
         {kRemoteAccountRequired, "TWOFA_REQUIRED", "OK"},
         {},
         {},
         {"prompt remote", "prompt twofa"},
         {"<START/>", "<START/><CRED><USER>ann</USER><PASS>secret</PASS></CRED>", "<START/><TWOFA>123456</TWOFA>"},
         "saveRemote ann secret"},
        {"two-factor first, keys only with the OK",
         {"TWOFA_REQUIRED", "OK"},
         {},
         {},
         {"prompt twofa"},
         {"<START/>", "<START/><TWOFA>123456</TWOFA>"},
         "saveRemote (none) (none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown followed by SetUp gives each case a fresh fixture, so no saved credential,
        // request or recorded call from the previous case carries over.
        TearDown();
        SetUp();
        viewer->savedMasterPassword = c.savedMaster;
        viewer->savedUser = c.savedUser;
        // The saved password is set only together with a saved user; that is where the "(saved)"
        // in the expected request and save comes from.
        if (c.savedUser) viewer->savedPassword = "(saved)";
        viewer->answerPrompt = answerAll;
        fixtures::FakeAgentLogin::Script script;
        script.sessionStartAnswers = c.answers;
        script.aesKeySize = 256;
        start(script);
        ASSERT_TRUE(waitForSession());
        // sessionStarts lists every START request in order, so an answer sent twice would show up
        // as an extra entry.
        EXPECT_EQ(agentLogin->sessionStarts(), c.requests);
        EXPECT_EQ(calls->starting("prompt "), c.prompts);
        // Exactly one save call is expected: credentials are kept once for reconnection, not once
        // per prompt answered.
        EXPECT_EQ(calls->starting("save"), std::vector<std::string>{c.saved});
        EXPECT_FALSE(login->cancelled());
        EXPECT_EQ(calls->count("gateway.failed"), 0u);
    }
}

TEST_F(VuLoginSessionStartTest, RemoteAccountTextsAreEscapedInTheirElements) {
    viewer->answerPrompt = [](VuConnection& connection, Prompt) {
        // The user name holds a closing USER tag and the password holds the other XML special
        // characters, so the test checks that each element is escaped on its own.
        connection.HandleRemoteAuthOkClick("dom\\ann</USER><x>", "p&ss\"'");
    };
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {kRemoteAccountRequired, "OK"};
    start(script);
    ASSERT_TRUE(waitForSession());
    const auto requests = agentLogin->sessionStarts();
    ASSERT_EQ(requests.size(), 2u);
    // <, >, &, the double quote and the apostrophe become entities, and the backslash stays as it
    // is.
    EXPECT_EQ(requests[1],
              "<START/><CRED><USER>dom\\ann&lt;/USER&gt;&lt;x&gt;</USER><PASS>p&amp;ss&quot;&#x27;</PASS></CRED>");
    // Kept as entered.
    EXPECT_EQ(calls->starting("save"), std::vector<std::string>{"saveRemote dom\\ann</USER><x> p&ss\"'"});
}

TEST_F(VuLoginSessionStartTest, EmptyTwoFactorCodeIsSentAsAnEmptyElement) {
    viewer->answerPrompt = [](VuConnection& connection, Prompt) { connection.HandleTFAAuthOkClick(""); };
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {"TWOFA_REQUIRED", "OK"};
    start(script);
    ASSERT_TRUE(waitForSession());
    // The empty code is still sent as a TWOFA element rather than dropped.
    EXPECT_EQ(agentLogin->sessionStarts(), (std::vector<std::string>{"<START/>", "<START/><TWOFA></TWOFA>"}));
}

TEST_F(VuLoginSessionStartTest, PromptTimeIsTakenFromTheSessionStartAndReported) {
    viewer->answerPrompt = [this](VuConnection& connection, Prompt) {
        // The fake clock moves while the prompt is open, so all 1500 ms fall between the START
        // request and the answer.
        clock->advance(1500ms);
        connection.HandleMasterPasswordAuthOkClick("password");
    };
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {kMasterPasswordRequired, "OK"};
    start(script, throughGateway());
    ASSERT_TRUE(waitForSession());
    EXPECT_EQ(login->promptTime(), 1500);
    // The whole 1.5 s went to the prompt: neither the session start nor the
    // connection took any of it.
    EXPECT_EQ(session->sessionStartTime.load(), 0);
    // The two prompt-related events are each reported once: one carries 0 and the other carries
    // the full 1500 ms of prompt time.
    EXPECT_EQ(calls->count("event 4707 '' 0"), 1u);
    EXPECT_EQ(calls->count("event 804 '' 1500"), 1u);
    EXPECT_EQ(login->connectionTime(), 0);
    // The prompt time also appears in the log.
    EXPECT_TRUE(logged("Prompt Time: 1500"));
}

// Cancelling a prompt stops the login and sends no further START. Because every answer except the
// cancelled one produced a request, the number of requests equals the number of scripted answers:
// 1 and 1 in the first two cases, and 2 in the third.
TEST_F(VuLoginSessionStartTest, CancelledPromptEndsTheLoginWithoutARequest) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::function<void(VuConnection&, Prompt)> answerPrompt;
        const char* line;
    };
    const Case cases[] = {
        {"master password", {kMasterPasswordRequired},
         [](VuConnection& connection, Prompt) { connection.HandleMasterPasswordAuthCancelClick(); },
         "User Authentication Master Password - Cancelled"},
        {"remote account", {kRemoteAccountRequired},
         [](VuConnection& connection, Prompt) { connection.HandleRemoteAuthCancelClick(); },
         "User Authentication Remote Account - Cancelled"},
        // The master password of the first round must not go out once the
        // code prompt was cancelled.
        {"two-factor after master password", {kMasterPasswordRequired, "TWOFA_REQUIRED"},
         [](VuConnection& connection, Prompt prompt) {
             if (prompt == Prompt::MasterPassword) connection.HandleMasterPasswordAuthOkClick("password");
             if (prompt == Prompt::TwoFactor) connection.HandleMasterPasswordAuthCancelClick();
         },
         "User Authentication Remote Account - Cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        viewer->answerPrompt = c.answerPrompt;
        fixtures::FakeAgentLogin::Script script;
        script.sessionStartAnswers = c.answers;
        start(script);
        // runUntil pumps the main queue until the login is cancelled and the line is logged, or
        // until ten seconds pass.
        ASSERT_TRUE(main->runUntil([&] { return login->cancelled() && logged(c.line); }, 10s));
        // drain runs whatever the cancellation queued, so the request count and close reason
        // checked below are final.
        main->drain();
        EXPECT_EQ(agentLogin->sessionStarts().size(), c.answers.size());
        EXPECT_EQ(calls->starting("reason "), std::vector<std::string>{"reason 0 close"});
        // The socket closes half a second later; the login is not stopped.
        clock->advance(VuConnection::kDisconnectDelay);
        EXPECT_TRUE(main->runUntil([&] { return !socket->isConnected(); }, 5s));
        // The gateway is never told that the connection failed, and no session is established.
        EXPECT_EQ(calls->count("gateway.failed"), 0u);
        EXPECT_EQ(calls->count("established"), 0u);
    }
}

// Both FlushConnectionData and CloseSocketConnection must end a prompt that is still waiting,
// without waiting for its time limit.
TEST_F(VuLoginSessionStartTest, ClosingConnectionReleasesAWaitingPromptAtOnce) {
    for (const bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flush" : "close");
        TearDown();
        SetUp();
        fixtures::FakeAgentLogin::Script script;
        script.sessionStartAnswers = {kMasterPasswordRequired, "OK"};
        start(script);
        // waitForCall returns once the prompt is shown, so the close happens while the answer is
        // still pending.
        ASSERT_TRUE(waitForCall("prompt master"));
        if (flush) {
            connection->FlushConnectionData();
        } else {
            connection->CloseSocketConnection();
        }
        ASSERT_TRUE(main->runUntil([&] { return login->cancelled(); }, 5s));
        EXPECT_TRUE(logged("User Authentication Master Password - Cancelled"));
        // An answer that comes too late changes nothing.
        connection->HandleMasterPasswordAuthOkClick("password");
        main->drain();
        // The late click sends no second START.
        EXPECT_EQ(agentLogin->sessionStarts().size(), 1u);
        // A prompt ended this way reports no close reason.
        EXPECT_TRUE(calls->starting("reason ").empty());
    }
}

// The clock is first moved to one second before kPromptWaitLimit, where the login must still be
// alive. The last second then makes the login close with reason 0 and log why.
TEST_F(VuLoginSessionStartTest, UnansweredPromptGivesUpAfterItsLimit) {
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {kRemoteAccountRequired, "OK"};
    start(script);
    ASSERT_TRUE(waitForCall("prompt remote"));
    clock->advance(VuLoginHandshake::kPromptWaitLimit - 1s);
    main->drain();
    EXPECT_FALSE(login->cancelled());
    clock->advance(1s);
    ASSERT_TRUE(waitForCall("reason 0 close"));
    EXPECT_TRUE(login->cancelled());
    EXPECT_TRUE(logged("The prompt was not answered in time"));
    // Only the first START went out: the unanswered prompt sent nothing.
    EXPECT_EQ(agentLogin->sessionStarts().size(), 1u);
}

// Two packets of type 99 arrive while the master prompt waits. They are passed on as chat calls,
// but they must not send the pending request; only the click sends it.
TEST_F(VuLoginSessionStartTest, NicknamesDuringAPromptDoNotSendTheRequest) {
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {kMasterPasswordRequired, "OK"};
    start(script);
    ASSERT_TRUE(waitForCall("prompt master"));
    ASSERT_TRUE(agent->send(99, Bytes{'a', 'n', 'n'}));
    ASSERT_TRUE(agent->send(99, Bytes{'b', 'o', 'b'}));
    ASSERT_TRUE(main->runUntil([&] { return calls->count("chat 99") == 2; }, 5s));
    EXPECT_EQ(agentLogin->sessionStarts().size(), 1u);
    connection->HandleMasterPasswordAuthOkClick("password");
    ASSERT_TRUE(waitForSession());
    EXPECT_EQ(agentLogin->sessionStarts(),
              (std::vector<std::string>{"<START/>", "<START/>" + masterCred(kPasswordDigest)}));
}

// For each of the three prompt kinds, an answer that Windows-1252 cannot encode cancels the login
// before any second START is sent.
TEST_F(VuLoginSessionStartTest, AnswerThatWindows1252CannotCarryIsRefused) {
    for (const auto& answer : {kMasterPasswordRequired, kRemoteAccountRequired, std::string("TWOFA_REQUIRED")}) {
        SCOPED_TRACE(answer);
        TearDown();
        SetUp();
        viewer->answerPrompt = [](VuConnection& connection, Prompt prompt) {
            const std::string text = "\xe7\x94\xa8\xe6\x88\xb7";  // Chinese for "user"
            if (prompt == Prompt::MasterPassword) connection.HandleMasterPasswordAuthOkClick(text);
            if (prompt == Prompt::RemoteAccount) connection.HandleRemoteAuthOkClick(text, "secret");
            if (prompt == Prompt::TwoFactor) connection.HandleTFAAuthOkClick(text);
        };
        fixtures::FakeAgentLogin::Script script;
        script.sessionStartAnswers = {answer, "OK"};
        start(script);
        ASSERT_TRUE(waitForCall("reason 0 close"));
        EXPECT_TRUE(login->cancelled());
        EXPECT_TRUE(logged("cannot carry; the login is cancelled"));
        EXPECT_EQ(agentLogin->sessionStarts().size(), 1u);
    }
}

// An AUTH_TYPE of 3 cancels the login at once, with no prompt and no second request, and shows the
// unknown-type loading text. Afterwards the connection is no longer waiting for user interaction.
TEST_F(VuLoginSessionStartTest, UnknownAuthenticationTypeCancelsTheLogin) {
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {"AUTH_REQUIRED<AUTH_TYPE>3</AUTH_TYPE>", "OK"};
    start(script);
    ASSERT_TRUE(waitForCall("loading unknown_authentication_type_viewer_loading"));
    EXPECT_TRUE(login->cancelled());
    EXPECT_FALSE(connection->WaitingForUserInteration());
    EXPECT_TRUE(logged("PACKET_SESSION_START - Cancelled Unknow Auth"));
    EXPECT_EQ(agentLogin->sessionStarts().size(), 1u);
    EXPECT_TRUE(calls->starting("prompt ").empty());
}

// A clock step comes before each ready answer. With 700 ms steps, the wait covers the three steps
// from the first WAITING to the OK, 2100 ms, and client-ready time keeps the first step, 700 ms.
// With 300 ms steps, the 900 ms of waiting counts as none, and all 1200 ms go to client-ready
// time.
TEST_F(VuLoginSessionStartTest, EveryWaitingAnswerIsAcknowledgedAndShortWaitsCountAsNone) {
    struct Case {
        std::chrono::milliseconds step;
        int32_t waiting;
        int32_t clientReady;
    };
    // Time passes before each answer: three "WAITING", then "OK". The wait
    // runs from the first "WAITING".
    const Case cases[] = {{700ms, 2100, 700}, {300ms, 0, 1200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step.count());
        TearDown();
        SetUp();
        fixtures::FakeAgentLogin::Script script;
        script.readyAnswers = {"WAITING", "WAITING", "WAITING", "OK"};
        script.beforeReadyAnswer = [this, step = c.step](const std::string&) { clock->advance(step); };
        start(script, throughGateway());
        ASSERT_TRUE(waitForSession());
        // Each WAITING is acknowledged once and shows the waiting loading text once.
        EXPECT_EQ(agentLogin->waitingAcks(), 3u);
        EXPECT_EQ(calls->count("loading waiting_for_remote_user_authorization_"), 3u);
        EXPECT_EQ(login->waitingforuserTime(), c.waiting);
        EXPECT_EQ(session->clientReadyTime.load(), c.clientReady);
        // The waiting event carries the same value: 2100 in the first case and 0 in the second.
        EXPECT_EQ(calls->count("event 805 '' " + std::to_string(c.waiting)), 1u);
        // All the time went to the ready exchange.
        const int32_t connectionTime = int32_t(4 * c.step.count()) - c.waiting;
        EXPECT_EQ(session->connectionTime.load(), connectionTime);
        EXPECT_EQ(calls->count("event 802 'GW TCP <-> TCP | Secure' " + std::to_string(connectionTime)), 1u);
    }
}

// Each non-OK ready answer stops the login in the login state without establishing a session. The
// decline and the alert failure each report their own delegate call and leave the login not
// cancelled; an unknown answer only logs and marks the login cancelled.
TEST_F(VuLoginSessionStartTest, ReadyAnswersThatEndTheLogin) {
    struct Case {
        const char* answer;
        const char* call;
        const char* line;
        bool cancelled;
    };
    const Case cases[] = {
        {"START_DECLINED_BY_USER", "declined", "Remote user rejected session...", false},
        {"UNABLE_TO_ALERT_USER", "unableToAlert", "Ready - Unable to alert user...", false},
        {"NOPE", nullptr, "Ready - Cancelled: NOPE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        TearDown();
        SetUp();
        fixtures::FakeAgentLogin::Script script;
        script.readyAnswers = {c.answer};
        start(script);
        ASSERT_TRUE(waitForStop());
        main->drain();
        if (c.call) {
            EXPECT_EQ(calls->count(c.call), 1u);
        }
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(login->cancelled(), c.cancelled);
        // The state stays the login state in every case.
        EXPECT_EQ(connection->ConnectionState(), VuConnection::kLoginState);
        EXPECT_EQ(calls->count("established"), 0u);
    }
}

// An OK that arrives after the login has stopped still records clientReadyTime, 250 ms after the
// stop, and sets the first image time. It changes no state and starts nothing: there is no close
// reason, no established session and no login_ok loading text.
TEST_F(VuLoginSessionStartTest, OkAfterACancelledLoginStoresOnlyTheTimings) {
    fixtures::FakeAgentLogin::Script script;
    script.readyAnswers = {"NOPE"};
    start(script);
    ASSERT_TRUE(waitForStop());
    clock->advance(250ms);
    ASSERT_TRUE(agent->send(VuLoginHandshake::CLIENT_READY, Bytes{'O', 'K'}));
    ASSERT_TRUE(main->runUntil([&] { return logged("Valid response received..."); }, 5s));
    main->drain();
    EXPECT_EQ(session->clientReadyTime.load(), 250);
    EXPECT_TRUE(connection->firstImageDateTime());
    EXPECT_EQ(connection->ConnectionState(), VuConnection::kLoginState);
    EXPECT_TRUE(calls->starting("reason ").empty());
    EXPECT_EQ(calls->count("established"), 0u);
    EXPECT_EQ(calls->count("loading login_ok"), 0u);
}

// The session token is added to READY only when the identifier has non-blank text; a missing or
// whitespace-only identifier gives a bare READY.
TEST_F(VuLoginSessionStartTest, ReadyRequestCarriesTheSessionTokenWhenThereIsAnIdentifier) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "<READY/>"},
        {" \t", "<READY/>"},
        {"abc", "<READY/><SESSION_TOKEN>900150983CD24FB0D6963F7D28E17F72</SESSION_TOKEN>"},
    };
    for (const auto& [identifier, request] : cases) {
        SCOPED_TRACE(request);
        TearDown();
        SetUp();
        // Each case sets the identifier before start, so the READY request is built from it.
        session->SessionUniqueIdentifier.set(identifier);
        start(fixtures::FakeAgentLogin::Script{});
        ASSERT_TRUE(waitForSession());
        EXPECT_EQ(agentLogin->clientReady(), request);
    }
}

// Each case sets fixed timings and identity, puts connectionStartTime five seconds in the past,
// and compares the full ordered list of calls, without loading and chat calls, with the list the
// case expects.
TEST_F(VuLoginSessionStartTest, StartUpRunsInOrderAndReportsTheConnection) {
    struct Case {
        const char* name;
        bool direct;
        std::optional<uint32_t> candidateKind;
        int64_t launchFlavour;
        std::optional<int> aesKeySize;
        std::vector<std::string> connectionEvents;
        bool eventsStarted;
        std::string title;
    };
    // These events appear in every case, in this order, between the case's leading events and its
    // connection event.
    const std::vector<std::string> common = {"event 4700 '' 10", "event 4704 '' 0", "event 4705 '' 0",
                                             "event 4706 '' 0",  "event 4707 '' 0", "event 804 '' 0",
                                             "event 805 '' 0",   "event 4708 '' 0"};
    // Builds before + common + after. For example, the direct case gets its single leading event,
    // then the eight common ones, then its 802 event.
    const auto events = [&](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), common.begin(), common.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    // The label of event 802 follows the candidate and the key size: a gateway candidate gives GW
    // TCP and Secure, a direct peer with a 256-bit key gives P2P TCP and AES-256. The third case
    // expects neither an 802 event nor events.start.
    const Case cases[] = {
        {"through the gateway",
         false,
         viewer::RemoteConnectionData::kThroughGateway,
         1,
         std::nullopt,
         events({"event 4701 '' 11", "event 4702 '' 12", "event 4703 '' 0"},
                {"event 802 'GW TCP <-> TCP | Secure' 5000"}),
         true,
         "farlink-viewer Mac - v.7.1.0"},
        {"direct",
         true,
         viewer::RemoteConnectionData::kDirectPeer,
         5,
         256,
         events({"event 4701 '' 11"}, {"event 802 'P2P TCP | AES-256' 5000"}),
         true,
         "farlink-viewer - v.7.1.0"},
        {"no candidate, end-user flavour",
         false,
         std::nullopt,
         2,
         192,
         events({"event 4701 '' 11", "event 4702 '' 12", "event 4703 '' 0"}, {}),
         false,
         "farlink-viewer Mac - v.7.1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // These values reappear in the leading events: 10 in event 4700, 11 in event 4701 and 12
        // in event 4702.
        session->queryTime = 11;
        session->tcpConnectionTime = 12;
        session->ServerByIdWebQueryTime = 10;
        session->Username.set("tech");
        session->RequestID.set("REQ-1");
        session->LoginKey.set("LK-9");
        // Starting five seconds back gives the 5000 ms connection time and the 5000 carried by
        // event 802.
        viewer->connectionStartTime = clock->wallNow() - 5s;
        LoginOptions options;
        options.direct = c.direct;
        if (c.candidateKind) options.candidate = viewer::RemoteConnectionData("192.168.1.9", 5650, *c.candidateKind);
        options.launchFlavour = c.launchFlavour;
        // The remote audio restart is recorded as a call, so the order check can show that it
        // comes last.
        options.restartRemoteAudio = [this](const std::shared_ptr<VuConnection>&) { calls->add("remoteAudio"); };
        fixtures::FakeAgentLogin::Script script;
        script.aesKeySize = c.aesKeySize;
        start(script, options);
        ASSERT_TRUE(waitForSession());

        // Start-up order: the close reason 7, the earlier-connection check, the RTT reset and
        // creation of the events object with user, request and login key; events.start follows
        // only when the case expects it.
        std::vector<std::string> expected = {"reason 7", "connectedBefore", "clearRTT", "makeEvents tech REQ-1 LK-9"};
        if (c.eventsStarted) expected.push_back("events.start");
        expected.insert(expected.end(), {"established", "saveRemote (none) (none)", "event 1 '' 0"});
        expected.insert(expected.end(), c.connectionEvents.begin(), c.connectionEvents.end());
        expected.insert(expected.end(), {"event 10 'VIEWER MAC v.7.1.0 | AGENT_WIN v. 9.4.1' 0",
                                         "event 400 '" + c.title + "' 0", "activeSessions", "remoteAudio"});
        std::vector<std::string> seen;
        for (const auto& call : calls->all()) {
            // Loading texts and chat lines are filtered out, leaving only the calls whose order
            // the test fixes.
            if (call.rfind("loading ", 0) != 0 && call.rfind("chat ", 0) != 0) {
                seen.push_back(call);
            }
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(login->connectionTime(), 5000);
        EXPECT_EQ(connection->ConnectionState(), VuConnection::kSessionState);

        // The agent sees the keep-alive, the feature-blocking permission and
        // the tunnels' query, in that order.
        ASSERT_TRUE(agent->waitUntil(
            [](const auto& packets) {
                // The test waits for type 260, the last of the three, so the two earlier packets
                // are already in the received list.
                return std::any_of(packets.begin(), packets.end(), [](const auto& p) { return p.type == 260; });
            },
            main.get()));
        std::vector<uint32_t> order;
        std::string permission;
        for (const auto& packet : agent->received()) {
            // Only these three types are collected, so other packets sent between them do not
            // disturb the order check.
            if (packet.type == 0x81000000 || packet.type == 102 || packet.type == 260) order.push_back(packet.type);
            if (packet.type == 102) permission = logintest::textOf(packet);
        }
        EXPECT_EQ(order, (std::vector<uint32_t>{0x81000000, 102, 260}));
        // The permission packet must hold the element wrapped in random markers; on failure the
        // packet is printed.
        EXPECT_TRUE(inMarkers(permission, "<ALLOW_USER_TO_BLOCK_FEATURES>false</ALLOW_USER_TO_BLOCK_FEATURES>"))
            << permission;
    }
}

// Static helpers: the window title by launch flavour, the version text by agent platform number,
// and the session token. Flavours 0, 3 and 6 share one title, and 1 and -1 share another. Platform
// 3 leaves the agent name empty. A blank identifier gives an empty token, and "abc" gives the same
// token the READY request used above.
TEST(VuLoginSessionStartTexts, TitlesVersionTextsAndSessionTokens) {
    const std::pair<int64_t, std::string> titles[] = {
        {0, "farlink-viewer Mac for Hubfold - v.7.1"}, {3, "farlink-viewer Mac for Hubfold - v.7.1"},
        {6, "farlink-viewer Mac for Hubfold - v.7.1"}, {5, "farlink-viewer - v.7.1"},
        {7, "Jessa Wexo Viewer - v.7.1"},              {1, "farlink-viewer Mac - v.7.1"},
        {-1, "farlink-viewer Mac - v.7.1"},
    };
    for (const auto& [flavour, title] : titles) EXPECT_EQ(VuLoginHandshake::applicationTitle(flavour, "7.1"), title);
    EXPECT_EQ(VuLoginHandshake::versionText("7.1", 1, "9.4"), "VIEWER MAC v.7.1 | AGENT_MAC v. 9.4");
    EXPECT_EQ(VuLoginHandshake::versionText("7.1", 2, "9.4"), "VIEWER MAC v.7.1 | AGENT_LINUX v. 9.4");
    EXPECT_EQ(VuLoginHandshake::versionText("7.1", 3, ""), "VIEWER MAC v.7.1 | AGENT_ v. ");
    EXPECT_EQ(VuLoginHandshake::GenSessionToken("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(VuLoginHandshake::GenSessionToken("  "), "");
}

}  // namespace
