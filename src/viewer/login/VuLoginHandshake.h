#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "platform/Clock.h"
#include "platform/Locked.h"
#include "platform/SerialQueue.h"
#include "platform/Timer.h"
#include "viewer/connection/LoginHandler.h"
#include "viewer/login/LoginViewer.h"
#include "viewer/login/SessionInformation.h"
#include "viewer/login/SessionKeys.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

class VuConnection;

// The viewer's side of the login handshake with the remote agent: "<HELLO/>",
// the challenge answer (stage 1), the seed and capability exchange (stage 2),
// the session start with its secondary authentication, and the ready
// exchange. Every step is one request of the viewer and one answer of the
// agent; the handshake knows which answer it awaits and drops any other
// login packet. A login the agent accepted ends with a `LoginResult` for
// `LoginViewer`, which starts the session.
//
// The login is a state machine on its own serial queue: the agent's
// answers, the prompts' answers, the prompt's time limit and the closing
// connection arrive there as events, so nothing ever waits for a person. An
// open prompt is only a state; its answer, or the end of its time limit (a
// main-queue timer), moves the login on.
//
// Threads: every field of the login belongs to its queue. The receiving
// thread hands every login packet over to that queue without waiting,
// whatever its key derivations cost, and the connection holds its stream
// until the login calls `handled`: so a session-start answer's stream keys
// are switched on before the next frame is deciphered, and the session
// start-up (run by `LoginViewer` on the receiving thread, from the login's
// result, in `loginPacketDone`) precedes the routing of the next frame.
// Prompt answers and the closing connection come from the main queue
// without waiting.
// Requests after "<HELLO/>", loading texts and prompts go out from the main
// queue. Of the session record the login owns the agent's record and adds
// the login stages' timings.
class VuLoginHandshake : public LoginHandler, public std::enable_shared_from_this<VuLoginHandshake> {
public:
    static constexpr uint32_t AUTH_HELLO = 0x80000001;
    static constexpr uint32_t AUTH_STAGE1 = 0x80000002;
    static constexpr uint32_t AUTH_STAGE2 = 0x80000003;
    static constexpr uint32_t PACKET_SESSION_START = 0x80000004;
    static constexpr uint32_t CLIENT_READY = 0x80000011;
    static constexpr uint32_t WAITING_ACK = 0x80000012;
    static constexpr std::string_view kWaitingAck = "<WAITING_ACK/>";

    static constexpr int32_t kInitialImgW = 1900;
    static constexpr int32_t kInitialImgH = 1080;
    static constexpr int32_t kInitialImgFmt = 0;

    // How long a login waits for the technician to answer a prompt before
    // it gives up as if the prompt had been cancelled.
    static constexpr platform::Duration kPromptWaitLimit = std::chrono::minutes(10);

    // Plain settings of the viewer process.
    struct Settings {
        // The launch flavour (`CommunicationManager::SessionType`).
        int64_t launchFlavour = 0;
        // The application's version.
        std::string viewerVersion;
        // A background session of the monitoring product.
        bool isQuil = false;
    };

    // `userName` is the shared login user name of the configuration.
    VuLoginHandshake(std::weak_ptr<VuConnection> connection, std::shared_ptr<ServerSessionData> session,
                     std::string userName, std::weak_ptr<LoginViewer> viewer, Settings settings);
    ~VuLoginHandshake() override;
    VuLoginHandshake(const VuLoginHandshake&) = delete;
    VuLoginHandshake& operator=(const VuLoginHandshake&) = delete;

    // Opens the handshake on the calling thread.
    void sendHello();

    void ProcessLoginPacket(uint32_t type, noxa::ByteView data, std::function<void()> handled) override;
    void loginPacketDone() override;
    void HandleMasterPasswordAuthOkClick(std::string password) override;
    void HandleTFAAuthOkClick(std::string code) override;
    void HandleRemoteAuthOkClick(std::string user, std::string password) override;
    void HandlePromptCancel() override;
    void connectionClosing() override;

    // Where the login stands; each waits for the work queued before it.
    uint32_t answerMode();
    bool cancelled();
    uint32_t ExpectedLoginPacketType();
    int32_t promptTime();
    int32_t waitingforuserTime();
    // The stream cipher switched on (RC4 until the switch).
    uint32_t sessionCipher();

private:
    using StreamKey = SessionKeys::StreamKey;

    // The prompt the login waits on.
    enum class Prompt { MasterPassword, RemoteAccount, TwoFactor };
    struct OpenPrompt {
        Prompt prompt;
        // Counts the prompts opened, so that a time limit ends only its own.
        uint64_t serial = 0;
        platform::WallTime shownAt;
        platform::Timer limit;
    };
    // How an open prompt ended without an answer.
    enum class PromptEnd { Cancelled, ConnectionClosed, TimedOut };
    // A confirmed prompt's answer, as the session window gave it.
    struct PromptAnswer {
        ~PromptAnswer();
        std::optional<std::string> masterPass;
        std::optional<std::string> code;
        std::optional<std::string> user;
        std::optional<std::string> pass;
        platform::WallTime answeredAt;
    };

    // Runs `event` on the login's queue, with the login kept alive until it
    // ran.
    void post(std::function<void(VuLoginHandshake&)> event);
    // Reads a value on the login's queue.
    template <typename T>
    T read(T VuLoginHandshake::*field);

    // The events.
    void onPacket(uint32_t type, const std::string& text);
    // Switches the stream keys on when a session-start answer calls for
    // it: an "OK" while no secondary authentication was asked for, or the
    // first "AUTH_REQUIRED".
    void onSessionStartAnswer(std::string_view text);
    void onPromptAnswer(PromptAnswer& answer);
    // Ends the open prompt without an answer; a time limit ends only the
    // prompt it was set for.
    void onPromptEnd(PromptEnd end, std::optional<uint64_t> serial);
    void onConnectionClosing();

    // The step handlers answer true when the login must stop.
    bool ProcessHELLOPacket(const std::string& text);
    bool ProcessStage1Response(const std::string& text);
    bool HandleStage1Response(const std::string& text, noxa::ByteView userName, noxa::ByteView secret);
    bool ProcessStage2Response(const std::string& text);
    bool ProcessSessionStart(const std::string& text);
    bool ProcessReadyPacket(const std::string& text);

    // Nothing when the salt asks for more rounds than the viewer spends.
    std::optional<std::string> GenStage1Request(const std::string& challenge, const std::string& password,
                                                const std::string& salt, const std::string& sessionMode,
                                                uint32_t challengeVersion);
    std::optional<noxa::Bytes> GenStage2Request(const std::string& seed, noxa::ByteView userName,
                                                noxa::ByteView secret, noxa::ByteView sessionId);
    bool DecryptSessionSeedKey_V2(noxa::ByteView u, noxa::ByteView p, noxa::ByteView sessionId,
                                  const std::string& protectedSeed);
    bool DecryptAndParseSessionInformation(const std::string& text, noxa::ByteView receivingKey);
    // Hands the codec one direction's signing key from an "ass" or "vss"
    // salt; false, ending the login, when its count is beyond the bound.
    bool applySigningSalt(const std::string& salt, bool incoming);
    // Re-keys both directions by key agreement with the agent's public keys
    // and round counts, appending the viewer's public keys to the
    // capability text; a direction that fails keeps its key. False, ending
    // the login, when a count is beyond the bound.
    bool generateECDHESecretAndDerivedKeys(std::string& capabilities);

    // The secondary authentication of an "AUTH_REQUIRED" answer and of a
    // "TWOFA_REQUIRED" one: fill `SessionStartReqExtraParams_` and send the
    // request, at once or once the prompt is confirmed.
    void processAuthRequired(const std::string& text);
    void processTwoFactorRequired();
    void processSecondaryLogin();
    // Shows a prompt from the main queue; the login waits for its answer.
    void openPrompt(Prompt prompt);
    // The remote account's "CRED" element.
    void addRemoteAccountElement();
    // The master password's "CRED" element; false when refused.
    bool addMasterPasswordElement();
    // Ends the session as a cancelled prompt would.
    void cancelLogin();
    // The answer cannot travel in Windows-1252: the login is cancelled.
    void refuseAnswer();
    // The secondary "<START/>" request, when one is due.
    void sendSecondaryRequest();
    void wipeSecondaryElements();
    void sendClientReady();
    // The ready answer "OK": the timings, then the result.
    void finishLogin();

    // Sends a request from the main queue, framed at once.
    void sendOnMainQueue(uint32_t type, noxa::Bytes data);
    void stopLogin();
    // Runs `task` with the viewer on the main queue, when it is still there.
    void onViewer(std::function<void(LoginViewer&)> task);
    void showLoadingText(std::string key);
    std::shared_ptr<LoginViewer> viewer() const { return viewer_.lock(); }
    // The secret of the keys: the derived password, else the server
    // password.
    noxa::ByteView secret() const;

    const std::weak_ptr<VuConnection> connection_;
    const std::shared_ptr<ServerSessionData> session_;
    const std::string userName_;
    const std::weak_ptr<LoginViewer> viewer_;
    const Settings settings_;

    // The login's queue owns everything below.
    uint32_t expectedLoginPacketType_ = AUTH_HELLO;
    bool cancelled_ = false;
    uint32_t answerMode_ = SessionKeys::kLegacyKeys;
    noxa::Bytes serverPasswd_;
    std::optional<noxa::Bytes> derivedPasswd_;
    std::string sessionId_;
    std::string LocalSessionSeedKey_;
    std::string RemoteSessionSeedKey_;
    StreamKey LocalEncryptionKey_{};
    StreamKey RemoteEncryptionKey_{};
    SessionInformation info_;
    bool SecondaryAuthRequired_ = false;
    int32_t SecondaryAuthTryCount_ = 0;
    uint32_t sessionCipher_ = SessionKeys::kCipherRC4;
    std::map<std::string, std::string> SessionStartReqExtraParams_;
    bool DoSecondaryAuth_ = false;
    // The prompts' answers, as entered or taken from the saved ones; wiped
    // when the login goes.
    std::optional<std::string> masterPass_;
    std::optional<std::string> user_;
    std::optional<std::string> pass_;
    std::optional<std::string> code_;
    std::optional<OpenPrompt> prompt_;
    uint64_t promptsOpened_ = 0;
    // The connection is closing: every prompt ends at once.
    bool closing_ = false;
    // The last confirmed prompt's duration.
    int32_t promptTime_ = 0;
    std::optional<platform::WallTime> waitingforuserDateTime_;
    int32_t waitingforuserTime_ = 0;
    // The result of the accepted login, until the receiving thread takes it.
    platform::Locked<std::optional<LoginResult>> result_;

    // Last, so that its work drains before the fields it uses go.
    platform::SerialQueue queue_{"login"};
};

}  // namespace viewer
