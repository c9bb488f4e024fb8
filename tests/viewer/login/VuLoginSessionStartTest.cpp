// The end of the login end to end: secondary authentication with its
// prompts, and the ready exchange while the remote user decides.

#include <gtest/gtest.h>

#include "viewer/login/LoginTestSupport.h"

namespace {

using namespace std::chrono_literals;
using logintest::CaseName;
using logintest::PrintTo;
using logintest::LoginCaseTest;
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

// Agent answers to the first START request: AUTH_TYPE 1 leads to the master password prompt and
// AUTH_TYPE 2 to the remote account prompt, as the cases below expect.
const std::string kMasterPasswordRequired = "AUTH_REQUIRED<AUTH_TYPE>1</AUTH_TYPE>";
const std::string kRemoteAccountRequired = "AUTH_REQUIRED<AUTH_TYPE>2</AUTH_TYPE>";

// Builds the CRED element that the viewer appends to "<START/>" after a master password. The tests
// compare whole request texts, so this must match the viewer's form character for character.
std::string masterCred(const std::string& digest) { return "<CRED><PASS>" + digest + "</PASS></CRED>"; }

// Answers every prompt at once: the master password "password", the
// account "ann" / "secret", the code "123456".
void answerAll(VuConnection& connection, Prompt prompt) {
    // Fixed answers let the expected requests and kept texts in the cases name them literally:
    // "password" hashes to kPasswordDigest, and the account appears as "ann" / "secret".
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

// One secondary authentication scenario. answers are the agent's successive replies to START.
// savedMaster and savedUser are preset on the viewer so that no prompt is shown. prompts are the
// expected "prompt ..." calls in order. requests are every START text the agent received, in
// order.
struct SecondaryCase {
    const char* name;
    std::vector<std::string> answers;
    std::optional<std::string> savedMaster;
    std::optional<std::string> savedUser;
    std::vector<std::string> prompts;
    std::vector<std::string> requests;
    // What the login hands on to be kept for a reconnection.
    std::string kept;
};

using SecondaryAuthTest = LoginCaseTest<SecondaryCase>;

// Runs the scripted login to its end and checks four things: exactly the expected START texts went
// out, exactly the expected prompts were shown, the expected credentials were handed on, and the
// login finished without a cancel or a gateway failure.
TEST_P(SecondaryAuthTest, SendsEachAnswerOnceAndHandsItOnForReconnection) {
    const auto& c = GetParam();
    viewer->savedMasterPassword = c.savedMaster;
    viewer->savedUser = c.savedUser;
    // A saved user only counts together with its password, so the placeholder "(saved)" is set
    // with it and appears verbatim in the expected request.
    if (c.savedUser) viewer->savedPassword = "(saved)";
    viewer->answerPrompt = answerAll;
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = c.answers;
    script.aesKeySize = 256;
    start(script);
    ASSERT_TRUE(waitForLogin());
    EXPECT_EQ(agentLogin->sessionStarts(), c.requests);
    // starting() collects, in order, the recorded calls that begin with the prefix, so the prompt
    // order is checked as well as the count.
    EXPECT_EQ(calls->starting("prompt "), c.prompts);
    EXPECT_EQ(viewer->kept(), c.kept);
    EXPECT_FALSE(login->cancelled());
    EXPECT_EQ(calls->count("gateway.failed"), 0u);
}

// The saved master password is given as UTF-8 but is hashed as Windows-1252, so the viewer
// converts it before hashing while keeping the UTF-8 text. After a master password, the two-factor
// request repeats the CRED; after a remote account it carries only the code. With two-factor
// first, the kept account is "(none) (none)".
INSTANTIATE_TEST_SUITE_P(
    Answers, SecondaryAuthTest,
    testing::Values(
        SecondaryCase{"master password prompted",
                      {kMasterPasswordRequired, "OK"},
                      {},
                      {},
                      {"prompt master"},
                      {"<START/>", "<START/>" + masterCred(kPasswordDigest)},
                      "saveMaster password"},
        SecondaryCase{"saved master password, no prompt",
                      {kMasterPasswordRequired, "OK"},
                      "p\xc3\xa4ssword",
                      {},
                      {},
                      {"<START/>", "<START/>" + masterCred(kUmlautPasswordDigest)},
                      "saveMaster p\xc3\xa4ssword"},
        SecondaryCase{"remote account prompted",
                      {kRemoteAccountRequired, "OK"},
                      {},
                      {},
                      {"prompt remote"},
                      {"<START/>", "<START/><CRED><USER>ann</USER><PASS>secret</PASS></CRED>"},
                      "saveRemote ann secret"},
        SecondaryCase{"saved remote account, no prompt",
                      {kRemoteAccountRequired, "OK"},
                      {},
                      "bob",
                      {},
                      {"<START/>", "<START/><CRED><USER>bob</USER><PASS>(saved)</PASS></CRED>"},
                      "saveRemote bob (saved)"},
        SecondaryCase{"two-factor after a master password sends both",
                      {kMasterPasswordRequired, "TWOFA_REQUIRED", "OK"},
                      {},
                      {},
                      {"prompt master", "prompt twofa"},
                      {"<START/>", "<START/>" + masterCred(kPasswordDigest),
                       "<START/>" + masterCred(kPasswordDigest) + "<TWOFA>123456</TWOFA>"},
                      "saveMaster password"},
        SecondaryCase{"two-factor after a remote account sends the code alone",
                      {kRemoteAccountRequired, "TWOFA_REQUIRED", "OK"},
                      {},
                      {},
                      {"prompt remote", "prompt twofa"},
                      {"<START/>", "<START/><CRED><USER>ann</USER><PASS>secret</PASS></CRED>",
                       "<START/><TWOFA>123456</TWOFA>"},
                      "saveRemote ann secret"},
        SecondaryCase{"two-factor first, keys only with the OK",
                      {"TWOFA_REQUIRED", "OK"},
                      {},
                      {},
                      {"prompt twofa"},
                      {"<START/>", "<START/><TWOFA>123456</TWOFA>"},
                      "saveRemote (none) (none)"}),
    CaseName());

// The remote account texts are escaped inside their elements: <, >, &, " and ' become entities,
// with the apostrophe as &#x27;, while a backslash passes unchanged.
TEST_F(VuLoginSessionStartTest, RemoteAccountTextsAreEscapedInTheirElements) {
    viewer->answerPrompt = [](VuConnection& connection, Prompt) {
        connection.HandleRemoteAuthOkClick("dom\\ann</USER><x>", "p&ss\"'");
    };
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {kRemoteAccountRequired, "OK"};
    start(script);
    ASSERT_TRUE(waitForLogin());
    const auto requests = agentLogin->sessionStarts();
    ASSERT_EQ(requests.size(), 2u);
    // The user text cannot close its USER element early, because its "</USER>" arrives escaped.
    EXPECT_EQ(requests[1],
              "<START/><CRED><USER>dom\\ann&lt;/USER&gt;&lt;x&gt;</USER><PASS>p&amp;ss&quot;&#x27;</PASS></CRED>");
    // Kept as entered.
    EXPECT_EQ(viewer->kept(), "saveRemote dom\\ann</USER><x> p&ss\"'");
}

// An empty code is not refused. It still produces a second request with an empty TWOFA element.
TEST_F(VuLoginSessionStartTest, EmptyTwoFactorCodeIsSentAsAnEmptyElement) {
    viewer->answerPrompt = [](VuConnection& connection, Prompt) { connection.HandleTFAAuthOkClick(""); };
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {"TWOFA_REQUIRED", "OK"};
    start(script);
    ASSERT_TRUE(waitForLogin());
    EXPECT_EQ(agentLogin->sessionStarts(), (std::vector<std::string>{"<START/>", "<START/><TWOFA></TWOFA>"}));
}

// The clock is advanced inside the answer callback, so the 1500 ms covers only the span from
// showing the prompt to its answer. The test checks that figure in the login, in the result handed
// to the viewer, and in the log.
TEST_F(VuLoginSessionStartTest, PromptTimeRunsFromTheShownPromptToItsAnswer) {
    viewer->answerPrompt = [this](VuConnection& connection, Prompt) {
        clock->advance(1500ms);
        connection.HandleMasterPasswordAuthOkClick("password");
    };
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {kMasterPasswordRequired, "OK"};
    start(script);
    ASSERT_TRUE(waitForLogin());
    EXPECT_EQ(login->promptTime(), 1500);
    // withResult reads a field of the LoginResult the viewer received.
    EXPECT_EQ(viewer->withResult([](const viewer::LoginResult& r) { return r.promptTime; }), 1500);
    // The session start's duration still holds the prompt; the start-up
    // takes it out.
    EXPECT_EQ(session->timings()->sessionStartTime, 1500);
    EXPECT_TRUE(logged("Prompt Time: 1500"));
}

// answers stop at the prompt being cancelled, so any request sent after the cancel would make the
// START count exceed answers.size(). line is the log line that must appear.
struct CancelCase {
    const char* name;
    std::vector<std::string> answers;
    std::function<void(VuConnection&, Prompt)> answerPrompt;
    const char* line;
};

using CancelledPromptTest = LoginCaseTest<CancelCase>;

// A cancelled prompt ends the login with one "reason 0 close" call and no further START. Only
// after kDisconnectDelay does the socket close, with no gateway failure and no login result.
TEST_P(CancelledPromptTest, EndsTheLoginWithoutARequest) {
    const auto& c = GetParam();
    viewer->answerPrompt = c.answerPrompt;
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = c.answers;
    start(script);
    // Waits for both the cancel flag and the log line, because the log may be written after the
    // flag is set.
    ASSERT_TRUE(main->runUntil([&] { return login->cancelled() && logged(c.line); }, 10s));
    main->drain();
    EXPECT_EQ(agentLogin->sessionStarts().size(), c.answers.size());
    EXPECT_EQ(calls->starting("reason "), std::vector<std::string>{"reason 0 close"});
    // The socket closes half a second later; the login is not stopped.
    clock->advance(VuConnection::kDisconnectDelay);
    EXPECT_TRUE(main->runUntil([&] { return !socket->isConnected(); }, 5s));
    EXPECT_EQ(calls->count("gateway.failed"), 0u);
    EXPECT_EQ(viewer->results(), 0u);
}

// In the third case, the master password is answered first and the two-factor prompt is then
// cancelled. Two START requests are therefore expected, matching the two answers.
INSTANTIATE_TEST_SUITE_P(
    Prompts, CancelledPromptTest,
    testing::Values(CancelCase{"master password",
                               {kMasterPasswordRequired},
                               [](VuConnection& connection, Prompt) { connection.HandleMasterPasswordAuthCancelClick(); },
                               "User Authentication Master Password - Cancelled"},
                    CancelCase{"remote account",
                               {kRemoteAccountRequired},
                               [](VuConnection& connection, Prompt) { connection.HandleRemoteAuthCancelClick(); },
                               "User Authentication Remote Account - Cancelled"},
                    // The master password of the first round must not go
                    // out once the code prompt was cancelled.
                    CancelCase{"two-factor after master password",
                               {kMasterPasswordRequired, "TWOFA_REQUIRED"},
                               [](VuConnection& connection, Prompt prompt) {
                                   if (prompt == Prompt::MasterPassword) {
                                       connection.HandleMasterPasswordAuthOkClick("password");
                                   }
                                   if (prompt == Prompt::TwoFactor) connection.HandleMasterPasswordAuthCancelClick();
                               },
                               "User Authentication Remote Account - Cancelled"}),
    CaseName());

using ClosingTest = LoginCaseTest<bool>;

// The parameter picks FlushConnectionData (true) or CloseSocketConnection (false). Either call
// cancels the open prompt synchronously: the check runs straight after the call, before the loop
// runs again.
TEST_P(ClosingTest, ClosingConnectionEndsAnOpenPromptAtOnce) {
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {kMasterPasswordRequired, "OK"};
    start(script);
    ASSERT_TRUE(waitForCall("prompt master"));
    if (GetParam()) {
        connection->FlushConnectionData();
    } else {
        connection->CloseSocketConnection();
    }
    EXPECT_TRUE(login->cancelled());
    EXPECT_TRUE(logged("User Authentication Master Password - Cancelled"));
    // An answer that comes too late changes nothing.
    connection->HandleMasterPasswordAuthOkClick("password");
    EXPECT_TRUE(login->cancelled());  // the answer was handled
    main->drain();
    EXPECT_EQ(agentLogin->sessionStarts().size(), 1u);
    EXPECT_TRUE(calls->starting("reason ").empty());
}

// Gives the two cases readable names, "flush" and "close", instead of indices.
INSTANTIATE_TEST_SUITE_P(FlushOrClose, ClosingTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "flush" : "close"; });

// One second before kPromptWaitLimit nothing has happened yet. The full limit cancels the login
// with a close reason, and the remote account request never goes out.
TEST_F(VuLoginSessionStartTest, UnansweredPromptGivesUpAfterItsLimit) {
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {kRemoteAccountRequired, "OK"};
    start(script);
    ASSERT_TRUE(waitForCall("prompt remote"));
    clock->advance(VuLoginHandshake::kPromptWaitLimit - 1s);
    // Draining after the first advance ensures that any timeout already due would have run before
    // the not-cancelled check.
    main->drain();
    EXPECT_FALSE(login->cancelled());
    clock->advance(1s);
    ASSERT_TRUE(waitForCall("reason 0 close"));
    EXPECT_TRUE(login->cancelled());
    EXPECT_TRUE(logged("The prompt was not answered in time"));
    EXPECT_EQ(agentLogin->sessionStarts().size(), 1u);
}

// Packets of type 99 from the agent during a prompt are handled as chat, giving one "chat 99" call
// each. They must not trigger the pending START; only the answer to the prompt sends it.
TEST_F(VuLoginSessionStartTest, NicknamesDuringAPromptDoNotSendTheRequest) {
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {kMasterPasswordRequired, "OK"};
    start(script);
    ASSERT_TRUE(waitForCall("prompt master"));
    ASSERT_TRUE(agent->send(99, Bytes{'a', 'n', 'n'}));
    ASSERT_TRUE(agent->send(99, Bytes{'b', 'o', 'b'}));
    ASSERT_TRUE(main->runUntil([&] { return calls->count("chat 99") == 2; }, 5s));
    EXPECT_FALSE(login->cancelled());  // the nicknames were handled
    main->drain();
    EXPECT_EQ(agentLogin->sessionStarts().size(), 1u);
    connection->HandleMasterPasswordAuthOkClick("password");
    ASSERT_TRUE(waitForLogin());
    EXPECT_EQ(agentLogin->sessionStarts(),
              (std::vector<std::string>{"<START/>", "<START/>" + masterCred(kPasswordDigest)}));
}

using Windows1252Test = LoginCaseTest<std::string>;

// The parameter is the agent's first answer and so selects which prompt is shown. At each prompt,
// a text with no Windows-1252 form cancels the login with a close reason instead of sending a
// second request.
TEST_P(Windows1252Test, AnswerThatWindows1252CannotCarryIsRefused) {
    viewer->answerPrompt = [](VuConnection& connection, Prompt prompt) {
        const std::string text = "\xe7\x94\xa8\xe6\x88\xb7";  // Chinese for "user"
        if (prompt == Prompt::MasterPassword) connection.HandleMasterPasswordAuthOkClick(text);
        if (prompt == Prompt::RemoteAccount) connection.HandleRemoteAuthOkClick(text, "secret");
        if (prompt == Prompt::TwoFactor) connection.HandleTFAAuthOkClick(text);
    };
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {GetParam(), "OK"};
    start(script);
    ASSERT_TRUE(waitForCall("reason 0 close"));
    EXPECT_TRUE(login->cancelled());
    EXPECT_TRUE(logged("cannot carry; the login is cancelled"));
    EXPECT_EQ(agentLogin->sessionStarts().size(), 1u);
}

// Cases are named by index: 0 master password, 1 remote account, 2 two-factor.
INSTANTIATE_TEST_SUITE_P(EveryPrompt, Windows1252Test,
                         testing::Values(kMasterPasswordRequired, kRemoteAccountRequired, "TWOFA_REQUIRED"),
                         [](const auto& info) { return std::to_string(info.index); });

// An agent that answers twice in a row, before the viewer's next request:
// the second answer is handled once the first one's step is done, so the
// stream keys switched on by the first stay as they are and both requests
// go out whole, in their order.
TEST_F(VuLoginSessionStartTest, TwoQuickAnswersAreHandledOneAfterTheOther) {
    viewer->savedUser = "bob";
    viewer->savedPassword = "(saved)";
    fixtures::FakeAgentLogin::Script script;
    script.aesKeySize = 256;
    // sessionStartFollowUps makes the agent send "OK" straight after the AUTH_REQUIRED answer. The
    // saved account means no prompt is shown, and the ready request must still go out.
    script.sessionStartAnswers = {kRemoteAccountRequired};
    script.sessionStartFollowUps = {"OK"};
    start(script);
    ASSERT_TRUE(waitForLogin());
    EXPECT_EQ(agentLogin->sessionStarts(),
              (std::vector<std::string>{"<START/>", "<START/><CRED><USER>bob</USER><PASS>(saved)</PASS></CRED>"}));
    EXPECT_TRUE(agentLogin->clientReady().has_value());
    EXPECT_TRUE(calls->starting("prompt ").empty());
    EXPECT_EQ(calls->count("gateway.failed"), 0u);
}

// AUTH_TYPE 3 matches neither prompt. The login is cancelled with a loading message, leaves no
// wait for user interaction, and sends no second request. The log text is matched as the viewer
// writes it, spelling included.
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

TEST_F(VuLoginSessionStartTest, EveryWaitingAnswerIsAcknowledgedAndTheWaitRunsFromTheFirst) {
    // Time passes before each answer: three "WAITING", then "OK".
    fixtures::FakeAgentLogin::Script script;
    // With 300 ms before each answer, the answers arrive at 300, 600, 900 and 1200 ms. That makes
    // clientReadyTime 1200, counted from the READY request, and waitingforuserTime 900, counted
    // from the first WAITING at 300 to the OK at 1200.
    script.readyAnswers = {"WAITING", "WAITING", "WAITING", "OK"};
    script.beforeReadyAnswer = [this](const std::string&) { clock->advance(300ms); };
    start(script);
    ASSERT_TRUE(waitForLogin());
    // Each WAITING is acknowledged and shown as a loading message, so both counts equal the three
    // WAITING answers.
    EXPECT_EQ(agentLogin->waitingAcks(), 3u);
    EXPECT_EQ(calls->count("loading waiting_for_remote_user_authorization_"), 3u);
    // The raw figures: the start-up decides what a short wait counts for.
    EXPECT_EQ(login->waitingforuserTime(), 900);
    EXPECT_EQ(viewer->withResult([](const viewer::LoginResult& r) { return r.waitingforuserTime; }), 900);
    EXPECT_EQ(session->timings()->clientReadyTime, 1200);
    EXPECT_TRUE(connection->WaitingForUserInteration());
}

// One ready answer that ends the login. call is the viewer call it must cause, or null when none
// is checked. line is the expected log line. cancelled is the expected cancel flag.
struct ReadyEndCase {
    const char* name;
    const char* answer;
    const char* call;
    const char* line;
    bool cancelled;
};

using ReadyEndTest = LoginCaseTest<ReadyEndCase>;

// Every case leaves the connection in kLoginState and hands the viewer no result. Only the cancel
// flag differs.
TEST_P(ReadyEndTest, ReadyAnswerEndsTheLogin) {
    const auto& c = GetParam();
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
    EXPECT_EQ(connection->ConnectionState(), VuConnection::kLoginState);
    EXPECT_EQ(viewer->results(), 0u);
}

// A decline or an unreachable user ends the login without the cancel flag. An unknown answer sets
// it and logs the answer text.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReadyEndTest,
    testing::Values(
        ReadyEndCase{"declined", "START_DECLINED_BY_USER", "declined", "Remote user rejected session...", false},
        ReadyEndCase{"unable to alert", "UNABLE_TO_ALERT_USER", "unableToAlert", "Ready - Unable to alert user...",
                     false},
        ReadyEndCase{"unknown", "NOPE", nullptr, "Ready - Cancelled: NOPE", true}),
    CaseName());

// The login was already cancelled by "NOPE". A CLIENT_READY "OK" arriving 250 ms later still
// records clientReadyTime as 250 and sets the first image time, but the state stays kLoginState,
// no close reason is sent and no result is handed on.
TEST_F(VuLoginSessionStartTest, OkAfterACancelledLoginStoresOnlyTheTimings) {
    fixtures::FakeAgentLogin::Script script;
    script.readyAnswers = {"NOPE"};
    start(script);
    ASSERT_TRUE(waitForStop());
    clock->advance(250ms);
    ASSERT_TRUE(agent->send(VuLoginHandshake::CLIENT_READY, Bytes{'O', 'K'}));
    ASSERT_TRUE(main->runUntil([&] { return logged("Valid response received..."); }, 5s));
    main->drain();
    EXPECT_EQ(session->timings()->clientReadyTime, 250);
    EXPECT_TRUE(connection->firstImageDateTime());
    EXPECT_EQ(connection->ConnectionState(), VuConnection::kLoginState);
    EXPECT_TRUE(calls->starting("reason ").empty());
    EXPECT_EQ(viewer->results(), 0u);
}

// identifier is the session's unique identifier, or none. request is the exact ready text
// expected.
struct TokenCase {
    const char* name;
    std::optional<std::string> identifier;
    std::string request;
};

using ReadyTokenTest = LoginCaseTest<TokenCase>;

// The identifier is set in the session lookup before start, so the ready request is built with it.
TEST_P(ReadyTokenTest, ReadyRequestCarriesTheSessionTokenWhenThereIsAnIdentifier) {
    const auto& c = GetParam();
    session->updateLookup([&c](viewer::LookupValues& lookup) { lookup.SessionUniqueIdentifier = c.identifier; });
    start(fixtures::FakeAgentLogin::Script{});
    ASSERT_TRUE(waitForLogin());
    EXPECT_EQ(agentLogin->clientReady(), c.request);
}

// A whitespace-only identifier counts as none. "abc" gives the same 32-digit upper-case hex text
// that the tunnel key test expects for "abc".
INSTANTIATE_TEST_SUITE_P(
    Identifiers, ReadyTokenTest,
    testing::Values(TokenCase{"none", std::nullopt, "<READY/>"}, TokenCase{"blank", " \t", "<READY/>"},
                    TokenCase{"given", "abc", "<READY/><SESSION_TOKEN>900150983CD24FB0D6963F7D28E17F72</SESSION_TOKEN>"}),
    CaseName());

}  // namespace
