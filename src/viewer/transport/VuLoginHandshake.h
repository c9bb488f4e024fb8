#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "noxautils/security/NoxaECDHE.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/session/SessionEventSink.h"
#include "viewer/transport/LoginHandler.h"
#include "viewer/transport/LoginPromptWait.h"
#include "viewer/transport/LoginViewer.h"

namespace viewer {

class NoxaTunelSettingsManager;
class VuConnection;

// The viewer's side of the login handshake with the remote agent: "<HELLO/>",
// the challenge answer (stage 1), the seed and capability exchange (stage 2),
// the session start with its secondary authentication, and the ready
// exchange that starts the session. Every step is one request of the viewer
// and one answer of the agent; the handshake knows which answer it awaits
// and drops any other login packet.
//
// Threads: answers arrive one at a time on the receiving thread (the
// session-start answer on a background queue, where it may wait for a
// prompt's answer); requests after "<HELLO/>" are sent from the main queue.
// The login fields are used by one step at a time; the prompts' answers
// reach the waiting step through `promptWait_`.
class VuLoginHandshake : public LoginHandler, public std::enable_shared_from_this<VuLoginHandshake> {
public:
    static constexpr uint32_t AUTH_HELLO = 0x80000001;
    static constexpr uint32_t AUTH_STAGE1 = 0x80000002;
    static constexpr uint32_t AUTH_STAGE2 = 0x80000003;
    static constexpr uint32_t PACKET_SESSION_START = 0x80000004;
    static constexpr uint32_t CLIENT_READY = 0x80000011;
    static constexpr uint32_t WAITING_ACK = 0x80000012;
    static constexpr uint32_t kChatNicknamePacket = 99;
    static constexpr std::string_view kWaitingAck = "<WAITING_ACK/>";

    // The answer modes: keys from the plain password, or from the password
    // derived with the agent's salt.
    static constexpr uint32_t kLegacyKeys = 0;
    static constexpr uint32_t kDerivedKeys = 2;
    // Rounds added to the agent's iteration count of a password salt.
    static constexpr uint32_t kSaltExtraRounds = 20000;
    static constexpr int32_t kInitialImgW = 1900;
    static constexpr int32_t kInitialImgH = 1080;
    static constexpr int32_t kInitialImgFmt = 0;
    // Characters of each session seed, and bytes of each stream key.
    static constexpr size_t kSessionSeedSize = 256;
    static constexpr size_t kStreamKeySize = 256;
    // Stream ciphers of the frame codec.
    static constexpr uint32_t kCipherAES128 = 1;
    static constexpr uint32_t kCipherAES192 = 2;
    static constexpr uint32_t kCipherAES256 = 3;
    static constexpr uint32_t kCipherRC4 = 4;
    using StreamKey = std::array<uint8_t, kStreamKeySize>;

    // What the agent's session information says it can do, for the
    // features to read once the login is done.
    struct AgentCapabilities {
        bool SupportsTrueColor = false;
        bool isPasswordManagerSupported = false;
        bool agentSupportsCopyPaste = false;
        bool SupportsVoIP = false;
        bool SupportsVideoChat = false;
        bool SupportsRemoteAudio = false;
        bool MissingAudioCaptureDriver = false;
        bool SupportsMonitorPreview = false;
        bool SupportsEnhancedFileLists = false;
        bool agentSupportsRegEdit = false;
        // The key for credential injection; nothing when the agent's text
        // is not base64.
        std::optional<noxa::Bytes> passwordManagerSecret;
    };

    // Plain settings of the viewer process.
    struct Settings {
        // The launch flavour (`CommunicationManager::SessionType`).
        int64_t launchFlavour = 0;
        // The application's version.
        std::string viewerVersion;
        // A background session of the monitoring product.
        bool isQuil = false;
        // Restarts remote audio on the new connection when it was active
        // before; empty while the viewer has no remote audio.
        std::function<void(const std::shared_ptr<VuConnection>&)> restartRemoteAudio;
        // The port-forwarding rules the session's tunnels follow; the
        // process's rules when none.
        NoxaTunelSettingsManager* tunnelRules = nullptr;
    };

    // How long a login waits for the technician to answer a prompt before
    // it gives up as if the prompt had been cancelled.
    static constexpr platform::Duration kPromptWaitLimit = std::chrono::minutes(10);
    // A wait for the remote user this short counts as none.
    static constexpr int32_t kNegligibleWaitMs = 999;
    // The net connection time reported when the measurement comes out
    // negative.
    static constexpr int32_t kFallbackConnectionTimeMs = 3000;
    // The chat kind of hidden control messages.
    static constexpr int32_t kChatHiddenMessage = 102;

    // `userName` is the shared login user name of the configuration.
    VuLoginHandshake(std::weak_ptr<VuConnection> connection, std::shared_ptr<ServerSessionData> session,
                     std::string userName, std::weak_ptr<LoginViewer> viewer, Settings settings);
    ~VuLoginHandshake() override;
    VuLoginHandshake(const VuLoginHandshake&) = delete;
    VuLoginHandshake& operator=(const VuLoginHandshake&) = delete;

    // Opens the handshake on the calling thread.
    void sendHello();

    void installSessionKeys(noxa::ByteView answer) override;
    void ProcessLoginPacket(uint32_t type, noxa::ByteView data) override;
    void HandleMasterPasswordAuthOkClick(std::string password) override;
    void HandleTFAAuthOkClick(std::string code) override;
    void HandleRemoteAuthOkClick(std::string user, std::string password) override;
    void HandlePromptCancel() override;
    void connectionClosing() override;

    // The step handlers answer true when the login must stop.
    bool ProcessHELLOPacket(const std::string& text);
    bool ProcessStage1Response(const std::string& text);
    bool ProcessStage2Response(const std::string& text);
    bool ProcessSessionStart(const std::string& text);
    // The agent's answer to "<READY/>"; on "OK" the session starts.
    bool ProcessReadyPacket(const std::string& text);

    // The session token of a session identifier: the upper-case hex MD5 of
    // its UTF-8 bytes; "" for a text without content.
    static std::string GenSessionToken(const std::string& text);
    // The title of the application for a launch flavour, and the version
    // text the back end knows the viewer by.
    static std::string applicationTitle(int64_t launchFlavour, const std::string& version);
    static std::string versionText(const std::string& viewerVersion, int64_t remotePlatform,
                                   const std::string& agentVersion);

    // Opens the agent's seed, derives the receiving key and applies the
    // session information; false when any of it fails.
    bool HandleStage1Response(const std::string& text, noxa::ByteView userName, noxa::ByteView secret);
    // The stage-2 request: the local seed and the capability text, each
    // protected, with its trailing zero byte; nothing when a key fails.
    std::optional<noxa::Bytes> GenStage2Request(const std::string& seed, noxa::ByteView userName,
                                                noxa::ByteView secret, noxa::ByteView sessionId);

    // The stage-1 request for a challenge; fixes `answerMode` and, with a
    // salt that parses, the derived password.
    std::string GenStage1Request(const std::string& challenge, const std::string& userName,
                                 const std::string& password, const std::string& salt, const std::string& sessionMode,
                                 uint32_t challengeVersion);

    // The challenge answer: version 1 an HMAC-SHA256 under "user:secret"
    // (the secret derived from the salt when one parses, which sets
    // `derived` and the answer mode 2), version 0 an MD5; both as upper-case
    // hex, then base64 in the dash form.
    static std::string GenChallengeAnswer(noxa::ByteView challenge, noxa::ByteView userName, noxa::ByteView password,
                                          uint32_t challengeVersion, uint32_t& answerMode, std::string_view salt,
                                          std::optional<noxa::Bytes>& derived);

    // A password salt "base64:iterations": true with its bytes and count
    // when it has exactly one colon, a non-empty salt and a count other
    // than 0.
    static bool ParseSaltString(std::string_view text, noxa::Bytes& salt, uint32_t& iterations);

    // The key of the handshake's protected texts, from C (challenge,
    // session id or seed), U and P: mode 0 the 32 hex characters of the MD5
    // of "C:U:P", mode 2 a 256-byte PBKDF2 of "U:P" and a zero byte, salted
    // with C. Nothing when a digest fails.
    static std::optional<noxa::Bytes> GenKeyDigest_V2(noxa::ByteView c, noxa::ByteView u, noxa::ByteView p,
                                                       uint32_t answerMode);

    // A stream key from "U:P" and a seed: mode 0 the seed (exactly 256
    // bytes) enciphered by RC4 keyed with "U:P", mode 2 a PBKDF2 of "U:P"
    // salted with the seed (at least 256 bytes).
    static bool GenSessionEncryptKey_V2(noxa::ByteView u, noxa::ByteView p, noxa::ByteView seed,
                                        uint32_t answerMode, StreamKey& key);

    // Re-keys both directions by key agreement on P-521 with the agent's
    // public keys and round counts, appending the viewer's public keys to
    // the capability text; a direction that fails keeps its key.
    void generateECDHESecretAndDerivedKeys(std::string& capabilities);
    // key = PBKDF2(key, shared secret, rounds); false, key unchanged, on
    // any failure.
    static bool deriveEncryptionKeyFromSharedSecret(noxa::NoxaECDHE& context, const std::string& peerPublicKey,
                                                    uint32_t rounds, StreamKey& key);

    const AgentCapabilities& capabilities() const { return capabilities_; }
    uint32_t answerMode() const { return answerMode_; }
    uint32_t sessionCipher() const { return sessionCipher_; }
    bool cancelled() const { return cancelled_; }
    int32_t promptTime() const { return promptTime_; }
    int32_t waitingforuserTime() const { return waitingforuserTime_; }
    int32_t connectionTime() const { return connectionTime_; }
    uint32_t ExpectedLoginPacketType() const { return expectedLoginPacketType_; }

private:
    // Sends a request from the main queue, framed at once.
    void sendOnMainQueue(uint32_t type, noxa::Bytes data);
    void stopLogin();
    // The secondary authentication of an "AUTH_REQUIRED" answer and of a
    // "TWOFA_REQUIRED" one: fill `SessionStartReqExtraParams_` and set
    // `DoSecondaryAuth_`, or cancel the login.
    void processAuthRequired(const std::string& text);
    void processTwoFactorRequired();
    void processSecondaryLogin();
    // Shows a prompt from the main queue and waits for its answer; true
    // when confirmed. Otherwise the login is cancelled, logging
    // `cancelledLine`.
    bool awaitPrompt(void (LoginViewer::*show)(), const char* startedLine, const char* cancelledLine);
    // A confirmed prompt: `store` keeps the answer when the prompt is open.
    void confirmPrompt(const std::function<void()>& store);
    // Ends the session as a cancelled prompt would.
    void cancelLogin();
    // The answer cannot travel in Windows-1252: the login is cancelled.
    void refuseAnswer();
    // The master password's "CRED" element; false when refused.
    bool addMasterPasswordElement();
    // The secondary "<START/>" request, when one is due.
    void sendSecondaryRequest();
    void wipeSecondaryElements();
    void sendClientReady();
    // The session start-up on the ready answer "OK".
    void startSession();
    void SendConnectionEventsInfo(SessionEventSink* events, VuConnection& connection);
    void onMainQueue(std::function<void()> task);
    // Runs `task` with the viewer on the main queue, when it is still there.
    void onViewer(std::function<void(LoginViewer&)> task);
    void showLoadingText(std::string key);
    std::shared_ptr<LoginViewer> viewer() const { return viewer_.lock(); }
    // The secret of the keys: the derived password, else the server
    // password.
    noxa::ByteView secret() const;
    bool DecryptSessionSeedKey_V2(noxa::ByteView u, noxa::ByteView p, noxa::ByteView sessionId,
                                  const std::string& protectedSeed);
    bool DecryptAndParseSessionInformation(const std::string& text, noxa::ByteView receivingKey);
    void applySessionInformation(const std::string& info);
    // Hands the codec one direction's signing key from an "ass" or "vss"
    // salt.
    void applySigningSalt(const std::string& salt, bool incoming);
    // The secure-string cipher of the answer mode.
    int secureStringCipher() const;
    // The protected form of `text` under `key`, as base64; "" on failure.
    std::string protectText(noxa::ByteView key, const std::string& text) const;

    const std::weak_ptr<VuConnection> connection_;
    const std::shared_ptr<ServerSessionData> session_;
    const std::string userName_;
    const std::weak_ptr<LoginViewer> viewer_;
    const Settings settings_;

    // Read on the receiving thread while the session-start step runs in
    // the background.
    std::atomic<uint32_t> expectedLoginPacketType_{AUTH_HELLO};
    std::atomic<bool> cancelled_{false};
    uint32_t answerMode_ = kLegacyKeys;
    noxa::Bytes serverPasswd_;
    std::optional<noxa::Bytes> derivedPasswd_;
    std::string sessionId_;
    std::string LocalSessionSeedKey_;
    std::string RemoteSessionSeedKey_;
    StreamKey LocalEncryptionKey_{};
    StreamKey RemoteEncryptionKey_{};
    bool SecondaryAuthRequired_ = false;
    int32_t SecondaryAuthTryCount_ = 0;
    std::map<std::string, std::string> SessionStartReqExtraParams_;
    bool DoSecondaryAuth_ = false;
    // The prompts' answers, as entered or taken from the saved ones. The
    // main queue writes them through `promptWait_`, whose lock hands them
    // to the waiting step; wiped once the session started.
    std::optional<std::string> masterPass_;
    std::optional<std::string> user_;
    std::optional<std::string> pass_;
    std::optional<std::string> code_;
    LoginPromptWait promptWait_;
    // When the open prompt showed; main queue only.
    std::optional<platform::WallTime> promptDateTime_;
    // The last confirmed prompt's duration.
    std::atomic<int32_t> promptTime_{0};
    // The ready exchange's, on the receiving thread.
    std::optional<platform::WallTime> waitingforuserDateTime_;
    int32_t waitingforuserTime_ = 0;
    int32_t connectionTime_ = 0;
    uint32_t sessionCipher_ = kCipherRC4;
    // The agent's offer from the session information.
    bool AESSupported_ = false;
    int32_t AESKeySize_ = 0;
    bool aes_hmac_supported_ = false;
    bool SupportsBitmapCache_ = false;
    std::string agentEncKeyDHKXAgentPK_;
    std::string viewerEncKeyDHKXAgentPK_;
    uint32_t agentEncKeyDerivRounds_ = 0;
    uint32_t viewerEncKeyDerivRounds_ = 0;
    AgentCapabilities capabilities_;
};

}  // namespace viewer
