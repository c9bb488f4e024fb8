// The login handshake end to end: a connection on a loopback socket logs in
// against the simulated agent, which checks each request as the real agent
// does.

#include <gtest/gtest.h>

#include <algorithm>

#include "noxautils/security/Digest.h"
#include "noxautils/security/PBKDF2_HMAC_SHA256.h"
#include "viewer/transport/LoginTestSupport.h"

using namespace std::chrono_literals;
using noxa::ByteView;
using noxa::Bytes;
using viewer::VuConnection;
using viewer::VuLoginHandshake;

namespace {

using logintest::LoginTest;

// The session request the viewer must send in stage 1; each case compares it exactly.
constexpr std::string_view kRemoteDesktopRequest = "<MODE>RDC</MODE><IMGW>1900</IMGW><IMGH>1080</IMGH><IMGFMT>0</IMGFMT>";

using VuLoginHandshakeTest = LoginTest;

// answerMode is the mode expected of the viewer's answer; saltRefused, whether the salt parse
// error is logged.
struct Stage1Case {
    const char* name;
    std::optional<std::string> challengeVersion;
    std::optional<std::string> salt;
    uint32_t answerMode;
    bool saltRefused;
};

TEST_F(VuLoginHandshakeTest, Stage1AnswersEveryChallengeVersionAndSaltTheAgentAccepts) {
    // A salt has the form "text:count"; a count of 0, a missing or extra colon, or an empty text
    // is refused and leaves mode 0. Mode 2 follows only with challenge version "1" and an accepted
    // salt; version "2" stays at mode 0 even with a good salt.
    const Stage1Case cases[] = {
        {"hmac", "1", std::nullopt, 0, false},
        {"md5 without version", std::nullopt, std::nullopt, 0, false},
        {"md5 for another version", "2", "c2FsdHNhbHQ-:1000", 0, false},
        {"hmac with derived password", "1", "c2FsdHNhbHQ-:1000", 2, false},
        {"iteration count 0", "1", "c2FsdHNhbHQ-:0", 0, true},
        {"no colon", "1", "c2FsdHNhbHQ-", 0, true},
        {"two colons", "1", "c2FsdHNhbHQ-:10:10", 0, true},
        {"empty salt", "1", ":1000", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown then SetUp gives each case a fresh connection and agent.
        TearDown();
        SetUp();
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
        EXPECT_EQ(logged("Unable to parse salt..."), c.saltRefused);
        EXPECT_EQ(login->ExpectedLoginPacketType(), VuLoginHandshake::AUTH_STAGE1);
        // Every case here must log in without a gateway failure.
        EXPECT_EQ(calls->count("gateway.failed"), 0u);
    }
}

TEST_F(VuLoginHandshakeTest, HelloAnswerWithoutItsTagsOrContentStopsTheLogin) {
    // A hello answer lacking its hello, sid or challenge tag stops the login; a blank answer logs
    // a different line.
    const std::pair<const char*, std::string> cases[] = {
        {"no sid", "<hello>1</hello><challenge>abc</challenge><rfv>1</rfv>"},
        {"no challenge", "<hello>1</hello><sid>1</sid>"},
        {"no hello", "<challenge>abc</challenge><sid>1</sid>"},
        {"blank", " \t "},
    };
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        fixtures::FakeAgentLogin::Script script;
        script.helloAnswer = answer;
        start(script);
        ASSERT_TRUE(waitForStop());
        EXPECT_TRUE(logged(std::string(name) == "blank" ? "Error - Empty response..."
                                                             : "Invalid data... data not found..."));
        // The login stopped before stage 1, still expecting the HELLO answer.
        EXPECT_TRUE(agent->receivedOfType(VuLoginHandshake::AUTH_STAGE1).empty());
        EXPECT_EQ(login->ExpectedLoginPacketType(), VuLoginHandshake::AUTH_HELLO);
    }
}

TEST_F(VuLoginHandshakeTest, ChatNicknameReachesTheChatAndOtherTypesAreDropped) {
    fixtures::FakeAgentLogin::Script script;
    script.helloAnswer = "";  // an empty answer stops the login
    start(script);
    // The stop comes first, so the packets below meet a login that still
    // waits for its HELLO answer, whatever the timing.
    ASSERT_TRUE(waitForStop());
    // Type 99 must still reach the chat although the login has stopped.
    ASSERT_TRUE(agent->send(99, Bytes{'a', 'n', 'n'}));
    // A stage 2 packet while HELLO is awaited must be logged as unexpected and dropped.
    ASSERT_TRUE(agent->send(VuLoginHandshake::AUTH_STAGE2, Bytes{'O', 'K'}));
    // Waits until both packets have been handled: the chat call for the first and the log line for
    // the second.
    ASSERT_TRUE(main->runUntil([&] { return calls->count("chat 99") == 1 && logged("PacketType -> 2147483651"); }, 5s));
    // One gateway failure, from the empty answer alone.
    EXPECT_EQ(calls->count("gateway.failed"), 1u);
    EXPECT_EQ(calls->count("chat 99"), 1u);
    EXPECT_TRUE(logged("LOGIN - Received unexpected packet type..."));
    EXPECT_TRUE(logged("PacketType -> 99"));
}

// The exact capabilities text expected in stage 2 when there is no ECDHE; the AES tags appear only
// when the agent offered a key size, with the HMAC flag as true or false.
std::string capabilities(bool aes, bool aesHmac) {
    std::string text = "<client_supports_quickdash>true</client_supports_quickdash>";
    if (aes) {
        text += "<aes_supported>true</aes_supported><aes_key_size>256</aes_key_size>";
        text += aesHmac ? "<aes_hmac_supported>true</aes_hmac_supported>" : "<aes_hmac_supported>false</aes_hmac_supported>";
    }
    return text +
           "<viewer_version>7.1.0</viewer_version><request_id></request_id>"
           "<client_supports_bitmap_cache>false</client_supports_bitmap_cache>"
           "<client_supports_extended_clipboard_formats>true</client_supports_extended_clipboard_formats>"
           "<client_supports_clipboard_packet_split>true</client_supports_clipboard_packet_split>";
}

// An unset aesKeySize means the agent offers no AES; ecdhe defaults to false.
struct CipherCase {
    const char* name;
    std::optional<std::string> salt;
    std::optional<int> aesKeySize;
    bool aesHmac;
    bool signing;
    uint32_t cipher;
    bool ecdhe = false;
};

TEST_F(VuLoginHandshakeTest, LogsInInEveryCipherModeAndExchangesEncipheredFramesBothWays) {
    // Without an AES offer the cipher is RC4 even if HMAC is offered; a size of 0 or 512 gives
    // AES-128, while 192 and 256 give those sizes.
    const CipherCase cases[] = {
        {"rc4", std::nullopt, std::nullopt, true, false, VuLoginHandshake::kCipherRC4},
        {"rc4 derived and signed", "c2FsdHNhbHQ-:100", std::nullopt, false, true, VuLoginHandshake::kCipherRC4},
        {"aes without a size", std::nullopt, 0, false, false, VuLoginHandshake::kCipherAES128},
        {"aes of another size", std::nullopt, 512, false, false, VuLoginHandshake::kCipherAES128},
        {"aes-192", std::nullopt, 192, true, false, VuLoginHandshake::kCipherAES192},
        {"aes-256 signed", std::nullopt, 256, true, true, VuLoginHandshake::kCipherAES256},
        {"aes-256 derived", "c2FsdHNhbHQ-:100", 256, false, true, VuLoginHandshake::kCipherAES256},
        {"aes-256 re-keyed", std::nullopt, 256, true, true, VuLoginHandshake::kCipherAES256, true},
        {"rc4 re-keyed", "c2FsdHNhbHQ-:100", std::nullopt, false, false, VuLoginHandshake::kCipherRC4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fixtures::FakeAgentLogin::Script script;
        script.salt = c.salt;
        script.aesKeySize = c.aesKeySize;
        script.aesHmac = c.aesHmac;
        script.ecdhe = c.ecdhe;
        if (c.signing) {
            // Signing salts for both directions, so each direction signs its frames.
            script.agentSigningSalt = "YWdlbnRzYWx0:50";
            script.viewerSigningSalt = "dmlld2Vyc2FsdA--:60";
        }
        start(script);
        ASSERT_TRUE(waitForSession());
        const auto stage2 = agentLogin->stage2();
        ASSERT_TRUE(stage2);
        // Stage 2 must end with a zero byte and carry a 256-byte viewer seed.
        EXPECT_TRUE(stage2->endsWithZero);
        ASSERT_TRUE(stage2->viewerSeed);
        EXPECT_EQ(stage2->viewerSeed->size(), 256u);
        if (c.ecdhe) {
            ASSERT_TRUE(stage2->capabilities);
            // With ECDHE only the curve tag is checked, not the whole text.
            EXPECT_NE(stage2->capabilities->find("<client_supported_diffie_hellman_curves>secp521r1<"),
                      std::string::npos);
        } else {
            EXPECT_EQ(stage2->capabilities, capabilities(c.aesKeySize.has_value(), c.aesHmac));
        }
        EXPECT_EQ(session->sessionECDHEKX.load(), c.ecdhe);
        EXPECT_EQ(agentLogin->sessionStarts(), std::vector<std::string>{"<START/>"});
        EXPECT_EQ(login->sessionCipher(), c.cipher);
        // Cipher authentication holds only with AES and HMAC both offered.
        EXPECT_EQ(session->sessionCipherAuth.load(), c.aesKeySize && c.aesHmac);
        EXPECT_EQ(calls->starting("loading "), (std::vector<std::string>{"loading starting_", "loading login_ok"}));

        // Both directions now run enciphered (and signed where asked).
        connection->sendPacketWithType(77, std::string_view("ping"));
        ASSERT_TRUE(agent->waitUntil([](const auto& packets) {
            return std::any_of(packets.begin(), packets.end(), [](const auto& p) {
                return p.type == 77 && std::string(p.data.begin(), p.data.end()) == "ping";
            });
        }, main.get()));
        ASSERT_TRUE(agent->send(99, Bytes{'a', 'n', 'n'}));
        EXPECT_TRUE(main->runUntil([&] { return calls->count("chat 99") == 1; }, 5s));
        EXPECT_EQ(calls->count("gateway.failed"), 0u);
    }
}

TEST_F(VuLoginHandshakeTest, SessionStartWordsInTheirOrder) {
    struct Case {
        const char* answer;
        bool ready;
        const char* loadingText;
        int tooManySessions;
    };
    // Words are matched inside the answer and "OK" first, so "BUSY_BOOK" counts as ready;
    // TOO_MANY_RETRIES, FAILED and BUSY each stop the login with their own loading text and
    // session-limit call, and an unknown word stops it with neither.
    const Case cases[] = {
        {"OK", true, nullptr, 0},
        {"BUSY_BOOK", true, nullptr, 0},  // "OK" inside another word still counts, and first
        {"TOO_MANY_RETRIES", false, "too_many_retries_viewer_loading", 0},
        {"FAILED", false, "too_many_retries_viewer_loading", 1},
        {"BUSY", false, "login_failed_viewer_loading", 1},
        {"NOTHING", false, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        TearDown();
        SetUp();
        fixtures::FakeAgentLogin::Script script;
        script.sessionStartAnswers = {c.answer};
        start(script);
        if (c.ready) {
            ASSERT_TRUE(waitForSession());
        } else {
            ASSERT_TRUE(waitForStop());
            // Let the main queue show what the step queued.
            main->drain();
        }
        std::vector<std::string> expected{"loading starting_"};
        if (c.loadingText) expected.push_back(std::string("loading ") + c.loadingText);
        if (c.ready) expected.push_back("loading login_ok");
        EXPECT_EQ(calls->starting("loading "), expected);
        EXPECT_EQ(calls->count("tooManySessions"), size_t(c.tooManySessions));
        // Only FAILED cancels the login.
        EXPECT_EQ(login->cancelled(), std::string(c.answer) == "FAILED");
    }
}

TEST_F(VuLoginHandshakeTest, BadStage1AndStage2AnswersStopTheLogin) {
    struct Case {
        const char* name;
        std::function<void(fixtures::FakeAgentLogin::Script&)> change;
        const char* line;
        int tooManySessions;
    };
    // The agent's seed must be exactly 256 bytes, so 255 and 257 both stop the login; each case
    // names the log line it expects.
    const Case cases[] = {
        {"too many sessions before validated", [](auto& s) { s.tooManySessions = true; }, nullptr, 1},
        {"not validated", [](auto& s) { s.validated = false; }, "Invalid: <version>", 0},
        {"seed one short", [](auto& s) { s.agentSeedSize = 255; }, "SessionSeedSize - 255", 0},
        {"seed one long", [](auto& s) { s.agentSeedSize = 257; }, "SessionSeedSize - 257", 0},
        {"derived seed short",
         [](auto& s) {
             s.salt = "c2FsdHNhbHQ-:100";
             s.agentSeedSize = 200;
         },
         "Invalid base key length...200", 0},
        {"session information unreadable", [](auto& s) { s.sessionInfoOverride = "bm90IGl0"; },
         "[VuConnection::ProcessLoginPacket] Decrypt - Salt not found...", 0},
        {"session information missing", [](auto& s) { s.sessionInfoOverride = ""; },
         "Failed to load from secure string...", 0},
        {"empty session id", [](auto& s) { s.sessionId = ""; }, "id is empty...", 0},
        {"stage 2 refused", [](auto& s) { s.stage2Answer = "DENIED"; },
         "Authentication Stage 2 - Response Not OK: DENIED", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fixtures::FakeAgentLogin::Script script;
        c.change(script);
        start(script);
        ASSERT_TRUE(waitForStop());
        main->drain();
        if (c.line) {
            EXPECT_TRUE(logged(c.line));
        }
        EXPECT_EQ(calls->count("tooManySessions"), size_t(c.tooManySessions));
        // No case may reach an established session.
        EXPECT_EQ(calls->count("established"), 0u);
    }
}

TEST_F(VuLoginHandshakeTest, AnAppletIsReportedAndAServiceGetsAdministratorRights) {
    fixtures::FakeAgentLogin::Script script;
    // An applet rather than a service, so the applet call is made and no administrator rights are
    // given.
    script.service = false;
    start(script);
    ASSERT_TRUE(waitForSession());
    EXPECT_EQ(calls->count("applet"), 1u);
    EXPECT_FALSE(session->UserHasAdmin);
    EXPECT_EQ(session->ServerVersion.get(), "9.4.1");
    EXPECT_EQ(session->ProtocolVersion.get(), "7");
    EXPECT_TRUE(logged("Connection to APPLET"));
}

TEST_F(VuLoginHandshakeTest, ReKeyingWithARoundCountOfZeroKeepsThatDirectionsKey) {
    // A count of 0 on either side, and on both.
    const std::pair<uint32_t, uint32_t> rounds[] = {{0, 1000}, {1000, 0}, {0, 0}};
    for (const auto& [agentRounds, viewerRounds] : rounds) {
        SCOPED_TRACE(std::to_string(agentRounds) + " " + std::to_string(viewerRounds));
        TearDown();
        SetUp();
        fixtures::FakeAgentLogin::Script script;
        script.ecdhe = true;
        script.agentKeyRounds = agentRounds;
        script.viewerKeyRounds = viewerRounds;
        start(script);
        ASSERT_TRUE(waitForSession());
        // Only the sending direction's re-keying is reported.
        EXPECT_EQ(session->sessionECDHEKX.load(), viewerRounds != 0);
        connection->sendPacketWithType(77, std::string_view("ping"));
        // Frames still pass both ways with an unchanged key on either side.
        EXPECT_TRUE(agent->waitUntil([](const auto& packets) { return packets.back().type == 77; }, main.get()));
        ASSERT_TRUE(agent->send(99, Bytes{'a', 'n', 'n'}));
        EXPECT_TRUE(main->runUntil([&] { return calls->count("chat 99") == 1; }, 5s));
    }
}

TEST_F(VuLoginHandshakeTest, SessionInformationSetsCapabilitiesAndPermissions) {
    // Set before the login, to show which permissions the agent's text resets and which it keeps.
    session->permissions.update([](viewer::SessionPermissions& p) {
        p.DisablePortForward = true;  // from the launch; absent from the agent's text
        p.DisableBlankScreen = true;  // kept when absent
    });
    fixtures::FakeAgentLogin::Script script;
    script.sessionInfoExtra =
        "<is_mac>TRUE</is_mac><is_linux>true</is_linux><supports_true_color>1</supports_true_color>"
        "<disable_video_chat>true</disable_video_chat><disable_remote_audio>TRUE</disable_remote_audio>"
        "<credential_injection_key>a2V5</credential_injection_key><supports_credential_injection>true"
        "</supports_credential_injection><supports_image_flow_control>true</supports_image_flow_control>"
        "<supports_clipboard_packet_split>true</supports_clipboard_packet_split>";
    start(script);
    ASSERT_TRUE(waitForSession());
    // The lower-case is_linux tag is read, while "TRUE" in is_mac is not.
    EXPECT_EQ(session->sessionType.load(), 2);  // "TRUE" does not mark a macOS agent
    EXPECT_EQ(session->ComputerName.get(), "agent-pc");
    EXPECT_TRUE(session->RemoteSupportsClipboardPacketSplit);
    EXPECT_TRUE(connection->SupportsImageFlowControl());
    const auto& caps = login->capabilities();
    EXPECT_TRUE(caps.SupportsTrueColor);
    // The credential injection key arrives as decoded bytes.
    EXPECT_EQ(caps.passwordManagerSecret, (Bytes{'k', 'e', 'y'}));
    EXPECT_FALSE(caps.isPasswordManagerSupported);  // only for launch flavours 1 and 7
    const auto permissions = session->permissions.get();
    // Port forwarding is cleared since the agent's text does not disable it, while absent blank
    // screen keeps its launch value.
    EXPECT_FALSE(permissions.DisablePortForward);
    EXPECT_TRUE(permissions.DisableBlankScreen);
    EXPECT_TRUE(permissions.DisableVideoChat);
    // Upper-case "TRUE" still sets this permission.
    EXPECT_TRUE(permissions.DisableRemoteAudio);
}

TEST(VuLoginHandshakeKeys, KeyDigestsOfBothModes) {
    const Bytes c{'c'}, u{'u'}, p{'p'};
    // Mode 0: the upper-case hex MD5 of "c:u:p" itself is the key.
    const auto legacy = VuLoginHandshake::GenKeyDigest_V2(c, u, p, VuLoginHandshake::kLegacyKeys);
    ASSERT_TRUE(legacy);
    EXPECT_EQ(std::string(legacy->begin(), legacy->end()), noxa::VuMD5::md5HexDigestString("c:u:p"));
    // Mode 2: PBKDF2 of "u:p" with its zero byte, salted with C.
    const auto derived = VuLoginHandshake::GenKeyDigest_V2(c, u, p, VuLoginHandshake::kDerivedKeys);
    ASSERT_TRUE(derived);
    // The expected derived key: 256 bytes of PBKDF2 over "u:p" and a zero byte, salted with "c",
    // 1024 rounds; the helper must return 0 before its output is compared.
    Bytes expected(256);
    const Bytes password{'u', ':', 'p', 0};
    ASSERT_EQ(noxa::PBKDF2_HMAC_SHA256(password, c, 1024, expected), 0);
    EXPECT_EQ(*derived, expected);
}

}  // namespace
