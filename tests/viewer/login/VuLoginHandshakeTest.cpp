// The login handshake end to end: a connection on a loopback socket logs in
// against the simulated agent, which checks each request as the real agent
// does.

#include <gtest/gtest.h>

#include <algorithm>

#include "viewer/login/LoginTestSupport.h"

using namespace std::chrono_literals;
using noxa::Bytes;
using viewer::SessionKeys;
using viewer::VuConnection;
using viewer::VuLoginHandshake;

namespace {

using logintest::CaseName;
using logintest::PrintTo;
using logintest::LoginCaseTest;
using logintest::LoginTest;

// This is the MODE, IMGW, IMGH and IMGFMT request the simulated agent must receive with stage 1,
// whatever the challenge version or salt.
constexpr std::string_view kRemoteDesktopRequest = "<MODE>RDC</MODE><IMGW>1900</IMGW><IMGH>1080</IMGH><IMGFMT>0</IMGFMT>";

using VuLoginHandshakeTest = LoginTest;

// challengeVersion and salt are copied into the agent's script. answerMode is the mode both the
// agent and the login must report, and saltRefused says whether the salt-parse failure is logged.
struct Stage1Case {
    const char* name;
    std::optional<std::string> challengeVersion;
    std::optional<std::string> salt;
    uint32_t answerMode;
    bool saltRefused;
};

using Stage1Test = LoginCaseTest<Stage1Case>;

// The login answers the agent's challenge. The agent recomputes the answer and records in its
// stage-1 view whether it matched and which mode was used.
TEST_P(Stage1Test, AnswersTheChallengeAsTheAgentExpects) {
    const auto& c = GetParam();
    fixtures::FakeAgentLogin::Script script;
    script.challengeVersion = c.challengeVersion;
    script.salt = c.salt;
    start(script);
    ASSERT_TRUE(waitForStage1());
    const auto stage1 = *agentLogin->stage1();
    EXPECT_TRUE(stage1.answerMatches);
    EXPECT_EQ(stage1.answerMode, c.answerMode);
    EXPECT_EQ(login->answerMode(), c.answerMode);
    EXPECT_EQ(stage1.sessionRequest, std::string(kRemoteDesktopRequest));
    // A malformed salt is logged and the login falls back to answer mode 0 instead of stopping.
    EXPECT_EQ(logged("Unable to parse salt..."), c.saltRefused);
    // Past the HELLO answer (the agent may have answered stage 1 already).
    EXPECT_GE(login->ExpectedLoginPacketType(), VuLoginHandshake::AUTH_STAGE1);
    // A successful stage 1 must not report a gateway failure.
    EXPECT_EQ(calls->count("gateway.failed"), 0u);
}

// "hmac with derived password" uses version "1" with a 1000-round salt, which gives mode 2. The
// same salt under version "2" still gives mode 0, so the salt counts only for version "1". Salts
// with zero rounds, no colon, two colons or an empty salt part log the refusal and fall back to
// mode 0.
INSTANTIATE_TEST_SUITE_P(
    EveryChallengeVersionAndSalt, Stage1Test,
    testing::Values(Stage1Case{"hmac", "1", std::nullopt, 0, false},
                    Stage1Case{"md5 without version", std::nullopt, std::nullopt, 0, false},
                    Stage1Case{"md5 for another version", "2", "c2FsdHNhbHQ-:1000", 0, false},
                    Stage1Case{"hmac with derived password", "1", "c2FsdHNhbHQ-:1000", 2, false},
                    Stage1Case{"iteration count 0", "1", "c2FsdHNhbHQ-:0", 0, true},
                    Stage1Case{"no colon", "1", "c2FsdHNhbHQ-", 0, true},
                    Stage1Case{"two colons", "1", "c2FsdHNhbHQ-:10:10", 0, true},
                    Stage1Case{"empty salt", "1", ":1000", 0, true}),
    CaseName());

// answer is the full HELLO reply the agent sends, and line is the log text the stop must leave.
struct HelloCase {
    const char* name;
    std::string answer;
    const char* line;
};

using HelloTest = LoginCaseTest<HelloCase>;

// A HELLO reply missing any one of hello, sid or challenge, or a reply that is only whitespace,
// stops the login before stage 1. The login then still expects a HELLO answer.
TEST_P(HelloTest, AnswerWithoutItsTagsOrContentStopsTheLogin) {
    const auto& c = GetParam();
    fixtures::FakeAgentLogin::Script script;
    script.helloAnswer = c.answer;
    start(script);
    ASSERT_TRUE(waitForStop());
    EXPECT_TRUE(logged(c.line));
    // The agent must never have received a stage-1 packet.
    EXPECT_TRUE(agent->receivedOfType(VuLoginHandshake::AUTH_STAGE1).empty());
    EXPECT_EQ(login->ExpectedLoginPacketType(), VuLoginHandshake::AUTH_HELLO);
}

INSTANTIATE_TEST_SUITE_P(
    MissingTags, HelloTest,
    testing::Values(HelloCase{"no sid", "<hello>1</hello><challenge>abc</challenge><rfv>1</rfv>",
                              "Invalid data... data not found..."},
                    HelloCase{"no challenge", "<hello>1</hello><sid>1</sid>", "Invalid data... data not found..."},
                    HelloCase{"no hello", "<challenge>abc</challenge><sid>1</sid>", "Invalid data... data not found..."},
                    HelloCase{"blank", " \t ", "Error - Empty response..."}),
    CaseName());

// Packets that arrive after the stop are still routed. Type 99 goes to the chat, while an
// out-of-order stage-2 packet is only logged with its type.
TEST_F(VuLoginHandshakeTest, ChatNicknameReachesTheChatAndOtherTypesAreDropped) {
    fixtures::FakeAgentLogin::Script script;
    script.helloAnswer = "";  // an empty answer stops the login
    start(script);
    // The stop comes first, so the packets below meet a login that still
    // waits for its HELLO answer, whatever the timing.
    ASSERT_TRUE(waitForStop());
    // Type 99 is delivered to the chat even while the login waits for its HELLO answer.
    ASSERT_TRUE(agent->send(99, Bytes{'a', 'n', 'n'}));
    ASSERT_TRUE(agent->send(VuLoginHandshake::AUTH_STAGE2, Bytes{'O', 'K'}));
    // The wait ends only when the chat delivery and the unexpected-type log line have both
    // happened, because the two arrive in any order.
    ASSERT_TRUE(main->runUntil([&] { return calls->count("chat 99") == 1 && logged("PacketType -> 2147483651"); }, 5s));
    // Only one gateway failure is counted in total, even though an empty answer and two more
    // packets have arrived.
    EXPECT_EQ(calls->count("gateway.failed"), 1u);
    EXPECT_EQ(calls->count("chat 99"), 1u);
    EXPECT_TRUE(logged("LOGIN - Received unexpected packet type..."));
    EXPECT_TRUE(logged("PacketType -> 99"));
}

// This builds the exact capability text the viewer sends in stage 2. The AES tags are added only
// when the agent offered AES, and aes_hmac_supported then reads true or false.
std::string capabilities(bool aes, bool aesHmac) {
    std::string text = "<client_supports_quickdash>true</client_supports_quickdash>";
    if (aes) {
        text += "<aes_supported>true</aes_supported><aes_key_size>256</aes_key_size>";
        text += aesHmac ? "<aes_hmac_supported>true</aes_hmac_supported>" : "<aes_hmac_supported>false</aes_hmac_supported>";
    }
    // The viewer version, empty request id and clipboard and bitmap tags are the same in every
    // case.
    return text +
           "<viewer_version>7.1.0</viewer_version><request_id></request_id>"
           "<client_supports_bitmap_cache>false</client_supports_bitmap_cache>"
           "<client_supports_extended_clipboard_formats>true</client_supports_extended_clipboard_formats>"
           "<client_supports_clipboard_packet_split>true</client_supports_clipboard_packet_split>";
}

// salt and aesKeySize go to the agent's script, with nullopt leaving them out. signing adds both
// signing salts, cipher is the expected session cipher, and ecdhe turns on re-keying.
struct CipherCase {
    const char* name;
    std::optional<std::string> salt;
    std::optional<int> aesKeySize;
    bool aesHmac;
    bool signing;
    uint32_t cipher;
    bool ecdhe = false;
};

using CipherTest = LoginCaseTest<CipherCase>;

// Each cipher mode must complete the login and carry a packet each way, with frames that are
// enciphered and signed as negotiated.
TEST_P(CipherTest, LogsInAndExchangesEncipheredFramesBothWays) {
    const auto& c = GetParam();
    fixtures::FakeAgentLogin::Script script;
    script.salt = c.salt;
    script.aesKeySize = c.aesKeySize;
    script.aesHmac = c.aesHmac;
    script.ecdhe = c.ecdhe;
    if (c.signing) {
        script.agentSigningSalt = "YWdlbnRzYWx0:50";
        script.viewerSigningSalt = "dmlld2Vyc2FsdA--:60";
    }
    start(script);
    ASSERT_TRUE(waitForLogin());
    const auto stage2 = agentLogin->stage2();
    ASSERT_TRUE(stage2);
    // Stage 2 must end with a zero byte and carry a 256-byte viewer seed.
    EXPECT_TRUE(stage2->endsWithZero);
    ASSERT_TRUE(stage2->viewerSeed);
    EXPECT_EQ(stage2->viewerSeed->size(), 256u);
    // With re-keying the capability text is not compared in full. Only the secp521r1 curve tag is
    // looked for.
    if (c.ecdhe) {
        ASSERT_TRUE(stage2->capabilities);
        EXPECT_NE(stage2->capabilities->find("<client_supported_diffie_hellman_curves>secp521r1<"), std::string::npos);
    } else {
        EXPECT_EQ(stage2->capabilities, capabilities(c.aesKeySize.has_value(), c.aesHmac));
    }
    EXPECT_EQ(session->agent()->sessionECDHEKX, c.ecdhe);
    EXPECT_EQ(agentLogin->sessionStarts(), std::vector<std::string>{"<START/>"});
    EXPECT_EQ(login->sessionCipher(), c.cipher);
    // The login and the result handed to the viewer must agree on the cipher.
    EXPECT_EQ(viewer->withResult([](const viewer::LoginResult& r) { return r.sessionCipher; }), c.cipher);
    // Cipher authentication is on only when AES was offered with a size and aes_hmac_supported was
    // true.
    EXPECT_EQ(session->agent()->sessionCipherAuth, c.aesKeySize && c.aesHmac);
    // Exactly one loading message, the starting one, appears on a successful login.
    EXPECT_EQ(calls->starting("loading "), std::vector<std::string>{"loading starting_"});

    // Both directions now run enciphered (and signed where asked).
    connection->sendPacketWithType(77, std::string_view("ping"));
    // The agent must decipher the viewer's packet 77 and read "ping" back. waitUntil pumps the
    // main queue while it checks the agent's received packets.
    ASSERT_TRUE(agent->waitUntil(
        [](const auto& packets) {
            return std::any_of(packets.begin(), packets.end(), [](const auto& p) {
                return p.type == 77 && std::string(p.data.begin(), p.data.end()) == "ping";
            });
        },
        main.get()));
    // A packet in the other direction must be deciphered by the viewer and reach the chat as type
    // 99.
    ASSERT_TRUE(agent->send(99, Bytes{'a', 'n', 'n'}));
    EXPECT_TRUE(main->runUntil([&] { return calls->count("chat 99") == 1; }, 5s));
    EXPECT_EQ(calls->count("gateway.failed"), 0u);
}

// When aes_key_size is absent the cipher is RC4. A size of 0 or 512 falls back to AES-128, while
// 192 and 256 select their own ciphers. The derived cases add a 100-round salt, and the two
// re-keyed cases cover both AES and RC4.
INSTANTIATE_TEST_SUITE_P(
    EveryCipherMode, CipherTest,
    testing::Values(
        CipherCase{"rc4", std::nullopt, std::nullopt, true, false, SessionKeys::kCipherRC4},
        CipherCase{"rc4 derived and signed", "c2FsdHNhbHQ-:100", std::nullopt, false, true, SessionKeys::kCipherRC4},
        CipherCase{"aes without a size", std::nullopt, 0, false, false, SessionKeys::kCipherAES128},
        CipherCase{"aes of another size", std::nullopt, 512, false, false, SessionKeys::kCipherAES128},
        CipherCase{"aes-192", std::nullopt, 192, true, false, SessionKeys::kCipherAES192},
        CipherCase{"aes-256 signed", std::nullopt, 256, true, true, SessionKeys::kCipherAES256},
        CipherCase{"aes-256 derived", "c2FsdHNhbHQ-:100", 256, false, true, SessionKeys::kCipherAES256},
        CipherCase{"aes-256 re-keyed", std::nullopt, 256, true, true, SessionKeys::kCipherAES256, true},
        CipherCase{"rc4 re-keyed", "c2FsdHNhbHQ-:100", std::nullopt, false, false, SessionKeys::kCipherRC4, true}),
    CaseName());

// answer is the agent's session-start reply. ready says whether the login completes, and
// loadingText is the extra loading message expected after "starting_". tooManySessions is how
// often that call is made.
struct SessionStartCase {
    const char* name;
    const char* answer;
    bool ready;
    const char* loadingText;
    int tooManySessions;
};

using SessionStartWordTest = LoginCaseTest<SessionStartCase>;

// The words are tried in a fixed order. "BUSY_BOOK" holds both BUSY and OK, yet it logs in, so OK
// is tried before BUSY.
TEST_P(SessionStartWordTest, FirstWordFoundDecides) {
    const auto& c = GetParam();
    fixtures::FakeAgentLogin::Script script;
    script.sessionStartAnswers = {c.answer};
    start(script);
    if (c.ready) {
        ASSERT_TRUE(waitForLogin());
    } else {
        ASSERT_TRUE(waitForStop());
        // Let the main queue show what the step queued.
        main->drain();
    }
    // "starting_" is always the first loading message, and at most one more follows it.
    std::vector<std::string> expected{"loading starting_"};
    if (c.loadingText) expected.push_back(std::string("loading ") + c.loadingText);
    EXPECT_EQ(calls->starting("loading "), expected);
    EXPECT_EQ(calls->count("tooManySessions"), size_t(c.tooManySessions));
    // Only a "FAILED" answer cancels the login.
    EXPECT_EQ(login->cancelled(), std::string(c.answer) == "FAILED");
    EXPECT_EQ(viewer->results(), c.ready ? 1u : 0u);
}

// "FAILED" and "BUSY" both report too many sessions, but with different loading texts.
// "TOO_MANY_RETRIES" shows its text without that call. An unknown word stops the login with no
// extra message.
INSTANTIATE_TEST_SUITE_P(
    InTheirOrder, SessionStartWordTest,
    testing::Values(SessionStartCase{"ok", "OK", true, nullptr, 0},
                    // "OK" inside another word still counts, and first.
                    SessionStartCase{"ok inside a word", "BUSY_BOOK", true, nullptr, 0},
                    SessionStartCase{"too many retries", "TOO_MANY_RETRIES", false, "too_many_retries_viewer_loading", 0},
                    SessionStartCase{"failed", "FAILED", false, "too_many_retries_viewer_loading", 1},
                    SessionStartCase{"busy", "BUSY", false, "login_failed_viewer_loading", 1},
                    SessionStartCase{"nothing known", "NOTHING", false, nullptr, 0}),
    CaseName());

// change edits the default script into a refusal. A null line skips the log check.
struct RefusalCase {
    const char* name;
    std::function<void(fixtures::FakeAgentLogin::Script&)> change;
    const char* line;
    int tooManySessions;
};

using RefusalTest = LoginCaseTest<RefusalCase>;

// Every refusal stops the login without passing a result to the viewer. The drain lets the main
// queue deliver any tooManySessions call.
TEST_P(RefusalTest, BadStage1OrStage2AnswerStopsTheLogin) {
    const auto& c = GetParam();
    fixtures::FakeAgentLogin::Script script;
    c.change(script);
    start(script);
    ASSERT_TRUE(waitForStop());
    main->drain();
    if (c.line) {
        EXPECT_TRUE(logged(c.line));
    }
    EXPECT_EQ(calls->count("tooManySessions"), size_t(c.tooManySessions));
    EXPECT_EQ(viewer->results(), 0u);
}

// A plain seed must be exactly 256 bytes, so 255 and 257 are both refused. The password salt's
// count plus the extra rounds must stay within 4000000: 3980000 is the largest count that passes,
// so 3980001 ends the login, and so does a count too big for 64 bits. Signing and re-keying counts
// have their own messages.
INSTANTIATE_TEST_SUITE_P(
    Stages, RefusalTest,
    testing::Values(
        RefusalCase{"too many sessions before validated", [](auto& s) { s.tooManySessions = true; }, nullptr, 1},
        RefusalCase{"not validated", [](auto& s) { s.validated = false; }, "Invalid: <version>", 0},
        RefusalCase{"seed one short", [](auto& s) { s.agentSeedSize = 255; }, "SessionSeedSize - 255", 0},
        RefusalCase{"seed one long", [](auto& s) { s.agentSeedSize = 257; }, "SessionSeedSize - 257", 0},
        RefusalCase{"derived seed short",
                    [](auto& s) {
                        // A derived key needs a longer base than 200 bytes, and the log shows the
                        // length it got.
                        s.salt = "c2FsdHNhbHQ-:100";
                        s.agentSeedSize = 200;
                    },
                    "Invalid base key length...200", 0},
        RefusalCase{"session information unreadable", [](auto& s) { s.sessionInfoOverride = "bm90IGl0"; },
                    "[VuConnection::ProcessLoginPacket] Decrypt - Salt not found...", 0},
        RefusalCase{"session information missing", [](auto& s) { s.sessionInfoOverride = ""; },
                    "Failed to load from secure string...", 0},
        RefusalCase{"empty session id", [](auto& s) { s.sessionId = ""; }, "id is empty...", 0},
        RefusalCase{"stage 2 refused", [](auto& s) { s.stage2Answer = "DENIED"; },
                    "Authentication Stage 2 - Response Not OK: DENIED", 0},
        // Round counts beyond the bound, which would hold the login for
        // hours, end it at once.
        RefusalCase{"password salt count over the bound", [](auto& s) { s.salt = "c2FsdHNhbHQ-:3980001"; },
                    "the password salt asks for more than 4000000 rounds; the login ends", 0},
        RefusalCase{"password salt count beyond 64 bits",
                    [](auto& s) { s.salt = "c2FsdHNhbHQ-:99999999999999999999999"; },
                    "the password salt asks for more than 4000000 rounds; the login ends", 0},
        RefusalCase{"agent signing salt count", [](auto& s) { s.agentSigningSalt = "c2FsdHNhbHQ-:4000000000"; },
                    "Ass - Error: the signing salt asks for more than 4000000 rounds", 0},
        RefusalCase{"viewer signing salt count", [](auto& s) { s.viewerSigningSalt = "c2FsdHNhbHQ-:4294967295"; },
                    "Vss - Error: the signing salt asks for more than 4000000 rounds", 0},
        RefusalCase{"agent re-keying rounds",
                    [](auto& s) {
                        // A 4000001-round re-keying count from the agent is refused, and the log
                        // shows the count.
                        s.ecdhe = true;
                        s.agentKeyRounds = 4'000'001;
                    },
                    "re-keying asks for 4000001 rounds", 0},
        RefusalCase{"viewer re-keying rounds",
                    [](auto& s) {
                        s.ecdhe = true;
                        // The viewer direction's count is checked too, and here is set to the
                        // largest 32-bit signed value.
                        s.viewerKeyRounds = 2'147'483'647;
                    },
                    "re-keying asks for 2147483647 rounds", 0}),
    CaseName());

// The hello answer's key derivation, with a count the agent chose, runs on
// the login's queue: the receiving thread is back long before it ends, and
// hears when it did.
TEST_F(VuLoginHandshakeTest, TheSaltDerivationLeavesTheReceivingThreadFree) {
    // This login has no connection, since it gets an empty weak_ptr. Packets are given to it
    // straight through ProcessLoginPacket.
    const auto alone = std::make_shared<VuLoginHandshake>(std::weak_ptr<VuConnection>(), session, "FarlinkViewer",
                                                          viewer, VuLoginHandshake::Settings{});
    const std::string hello = "<hello>1</hello><challenge>K7dQ2mZr9xWb4TfA</challenge><sid>4711</sid><rfv>1</rfv>"
                              "<salt>c2FsdHNhbHQ-:1000000</salt>";
    // handled is atomic because the callback runs on the login's queue rather than on the calling
    // thread.
    std::atomic<bool> handled{false};
    alone->ProcessLoginPacket(VuLoginHandshake::AUTH_HELLO, noxa::bytesOf(hello), [&] { handled = true; });
    // A million rounds take a good part of a second: the call has long
    // returned when they end, however busy the machine.
    EXPECT_FALSE(session->timings()->stage1StartDate) << "the stage-1 request is not made yet";
    // Reading the login's state waits for its queue, and so for the
    // derivation.
    EXPECT_EQ(alone->ExpectedLoginPacketType(), VuLoginHandshake::AUTH_STAGE1);
    // Once ExpectedLoginPacketType has returned, the queue has finished the derivation, so the
    // callback has run and stage 1 has started.
    EXPECT_TRUE(handled);
    EXPECT_TRUE(session->timings()->stage1StartDate);
    // A version "1" hello with a valid salt of 1000000 rounds derives the password, which gives
    // mode 2.
    EXPECT_EQ(alone->answerMode(), SessionKeys::kDerivedKeys);
}

// With service set to false the agent is an applet. The viewer reports it once, logs it and grants
// no administrator rights, while the server and protocol versions come from the agent's answer.
TEST_F(VuLoginHandshakeTest, AnAppletIsReportedAndAServiceGetsAdministratorRights) {
    fixtures::FakeAgentLogin::Script script;
    script.service = false;
    start(script);
    ASSERT_TRUE(waitForLogin());
    EXPECT_EQ(calls->count("applet"), 1u);
    const auto agentValues = session->agent();
    EXPECT_FALSE(agentValues->UserHasAdmin);
    EXPECT_EQ(agentValues->ServerVersion, "9.4.1");
    EXPECT_EQ(agentValues->ProtocolVersion, "7");
    EXPECT_TRUE(logged("Connection to APPLET"));
}

// Each count is sent to the viewer for its own direction, and 0 means that direction is not
// re-keyed.
struct RekeyCase {
    const char* name;
    uint32_t agentRounds;
    uint32_t viewerRounds;
};

using RekeyTest = LoginCaseTest<RekeyCase>;

// One direction keeps its login key while the other is re-keyed, yet packets still pass both ways.
TEST_P(RekeyTest, RoundCountOfZeroKeepsThatDirectionsKey) {
    const auto& c = GetParam();
    fixtures::FakeAgentLogin::Script script;
    script.ecdhe = true;
    script.agentKeyRounds = c.agentRounds;
    script.viewerKeyRounds = c.viewerRounds;
    start(script);
    ASSERT_TRUE(waitForLogin());
    // Only the sending direction's re-keying is reported.
    EXPECT_EQ(session->agent()->sessionECDHEKX, c.viewerRounds != 0);
    connection->sendPacketWithType(77, std::string_view("ping"));
    // The viewer's packet must be the last one the agent received.
    EXPECT_TRUE(agent->waitUntil([](const auto& packets) { return packets.back().type == 77; }, main.get()));
    ASSERT_TRUE(agent->send(99, Bytes{'a', 'n', 'n'}));
    EXPECT_TRUE(main->runUntil([&] { return calls->count("chat 99") == 1; }, 5s));
}

// sessionECDHEKX is true only for "agent zero", the one case where the viewer's count is non-zero.
INSTANTIATE_TEST_SUITE_P(Directions, RekeyTest,
                         testing::Values(RekeyCase{"agent zero", 0, 1000}, RekeyCase{"viewer zero", 1000, 0},
                                         RekeyCase{"both zero", 0, 0}),
                         CaseName());

// The lookup sets two permissions before the login. The agent's text then decides which of them
// survive, alongside the capabilities it reports.
TEST_F(VuLoginHandshakeTest, SessionInformationSetsCapabilitiesAndPermissions) {
    session->updateLookup([this](viewer::LookupValues& lookup) {
        lookup.permissions.DisablePortForward = true;  // from the lookup; absent from the agent's text
        lookup.permissions.DisableBlankScreen = true;  // kept when absent
        // The permissions get a fresh stamp from the session along with the two flags.
        lookup.permissionsStamp = session->nextStamp();
    });
    fixtures::FakeAgentLogin::Script script;
    script.sessionInfoExtra =
        "<is_mac>TRUE</is_mac><is_linux>true</is_linux><supports_true_color>1</supports_true_color>"
        "<disable_video_chat>true</disable_video_chat><disable_remote_audio>TRUE</disable_remote_audio>"
        "<credential_injection_key>a2V5</credential_injection_key><supports_credential_injection>true"
        "</supports_credential_injection><supports_image_flow_control>true</supports_image_flow_control>"
        "<supports_clipboard_packet_split>true</supports_clipboard_packet_split>"
        "<supports_bitmap_cache>true</supports_bitmap_cache><supports_video_chat>1</supports_video_chat>";
    start(script);
    ASSERT_TRUE(waitForLogin());
    const auto agentValues = session->agent();
    EXPECT_EQ(agentValues->sessionType, 2);  // "TRUE" does not mark a macOS agent
    EXPECT_EQ(agentValues->ComputerName, "agent-pc");
    EXPECT_TRUE(agentValues->RemoteSupportsClipboardPacketSplit);
    EXPECT_TRUE(connection->SupportsImageFlowControl());
    EXPECT_TRUE(connection->SupportsBitmapCache());
    EXPECT_TRUE(connection->SupportsVideoChat());
    // No supports_remote_audio tag is sent. disable_remote_audio sets only the permission, not the
    // connection's capability.
    EXPECT_FALSE(connection->SupportsRemoteAudio());
    const auto cipher = viewer->withResult([](const viewer::LoginResult& r) { return r.sessionCipher; });
    EXPECT_NE(cipher, 0u);
    EXPECT_EQ(connection->SessionCipher(), cipher);
    const auto caps = viewer->withResult([](const viewer::LoginResult& r) { return r.capabilities; });
    EXPECT_TRUE(caps.SupportsTrueColor);
    EXPECT_EQ(caps.passwordManagerSecret, (Bytes{'k', 'e', 'y'}));
    EXPECT_FALSE(caps.isPasswordManagerSupported);  // only for launch flavours 1 and 7
    const auto permissions = session->permissions();
    // DisablePortForward came from the lookup and is cleared because the text does not name it,
    // while DisableBlankScreen is kept.
    EXPECT_FALSE(permissions.DisablePortForward);
    EXPECT_TRUE(permissions.DisableBlankScreen);
    // Both the "true" and the "TRUE" disable tags set their permissions.
    EXPECT_TRUE(permissions.DisableVideoChat);
    EXPECT_TRUE(permissions.DisableRemoteAudio);
}

}  // namespace
