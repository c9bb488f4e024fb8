/*
 * Runs the viewer's side of a login with a remote agent. The steps are a HELLO, two authentication
 * stages that derive keys from the user name and password, a session start that may ask for a
 * master password, a remote account or a two-factor code, and a READY exchange. Incoming packets
 * are posted to the handshake's own queue. Each handler checks the packet type against
 * expectedLoginPacketType_, sets the next expected type and sends its reply through the main
 * queue; a handler that returns true stops the login. Passwords, seeds, keys and prompt answers
 * are wiped when they are replaced, sent or destroyed. A successful login leaves a LoginResult in
 * result_, which loginPacketDone hands to the viewer.
 */
#include "viewer/login/VuLoginHandshake.h"

#include <openssl/crypto.h>

#include <chrono>

#include "noxautils/log/Log.h"
#include "noxautils/security/Digest.h"
#include "noxautils/security/RandomText.h"
#include "noxautils/security/TextDigests.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/login/Wipe.h"

namespace viewer {

namespace log = noxa::log;
using noxa::ByteView;
using noxa::Bytes;
using noxa::bytesOf;

namespace {

// A plain substring test: a word only has to appear somewhere in the answer, not as a whole
// element, so the order in which callers test words matters.
bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// A missing or unreadable tag gives false, because the value starts false and the lookup's own
// result is ignored.
bool readBool(const std::string& text, std::string_view tag) {
    bool value = false;
    noxa::VuSimpleXML::FindVariableBool(text, tag, value, false);
    return value;
}

// `present` tells whether the tag was found; an absent tag leaves the value empty.
std::string readString(const std::string& text, std::string_view tag, bool& present) {
    std::string value;
    present = noxa::VuSimpleXML::FindVariableString(text, tag, value, "", false);
    return value;
}

// Replaces a kept answer, wiping the one it had.
void replace(std::optional<std::string>& kept, std::optional<std::string> answer) {
    wipe(kept);
    kept = std::move(answer);
}

platform::WallTime now() { return platform::Clock::shared()->wallNow(); }

// Whole milliseconds since `start` (0 without a start).
int32_t millisecondsSince(const std::optional<platform::WallTime>& start) {
    return start ? platform::millisecondsSince(*start, now()) : 0;
}

// Ends the stage that started at `start` (its duration into `duration`).
void endStage(ServerSessionData& session, SessionTimings::Date SessionTimings::*start,
              int32_t SessionTimings::*duration) {
    // Both ends of the stage are member pointers, so one helper serves every stage; a stage whose
    // start was never set records 0 through millisecondsSince.
    session.updateTimings([=](SessionTimings& timings) { timings.*duration = millisecondsSince(timings.*start); });
}

// Starts a stage now.
void startStage(ServerSessionData& session, SessionTimings::Date SessionTimings::*start) {
    session.updateTimings([=](SessionTimings& timings) { timings.*start = now(); });
}

}  // namespace

// MARK: - Events

VuLoginHandshake::PromptAnswer::~PromptAnswer() {
    // The four answers are wiped when the last holder of this answer drops it, including the
    // closure that posted it.
    for (auto* answer : {&masterPass, &code, &user, &pass}) wipe(*answer);
}

// The connection and the viewer are held weakly, so the handshake never keeps them alive; the
// session data is shared.
VuLoginHandshake::VuLoginHandshake(std::weak_ptr<VuConnection> connection, std::shared_ptr<ServerSessionData> session,
                                   std::string userName, std::weak_ptr<LoginViewer> viewer, Settings settings)
    : connection_(std::move(connection)),
      session_(std::move(session)),
      userName_(std::move(userName)),
      viewer_(std::move(viewer)),
      settings_(std::move(settings)) {}

// Cancels a pending prompt's time limit, then wipes every password, key, seed, prompt answer and
// extra request element still held.
VuLoginHandshake::~VuLoginHandshake() {
    if (prompt_) prompt_->limit.cancel();
    wipe(serverPasswd_);
    if (derivedPasswd_) wipe(*derivedPasswd_);
    OPENSSL_cleanse(LocalEncryptionKey_.data(), LocalEncryptionKey_.size());
    OPENSSL_cleanse(RemoteEncryptionKey_.data(), RemoteEncryptionKey_.size());
    for (auto* seed : {&LocalSessionSeedKey_, &RemoteSessionSeedKey_}) OPENSSL_cleanse(seed->data(), seed->size());
    for (auto* answer : {&masterPass_, &user_, &pass_, &code_}) wipe(*answer);
    wipeSecondaryElements();
}

// Captures a strong reference, so the handshake outlives every queued event; shared_from_this
// requires this object to be owned by a std::shared_ptr.
void VuLoginHandshake::post(std::function<void(VuLoginHandshake&)> event) {
    queue_.async([self = shared_from_this(), event = std::move(event)] { event(*self); });
}

// Copies the field inside a synchronous call on queue_, so other threads read it in step with the
// events that queue runs, not while one of them changes it.
template <typename T>
T VuLoginHandshake::read(T VuLoginHandshake::*field) {
    T value{};
    queue_.sync([&] { value = this->*field; });
    return value;
}

// Each accessor reads one field through read().
uint32_t VuLoginHandshake::answerMode() { return read(&VuLoginHandshake::answerMode_); }
bool VuLoginHandshake::cancelled() { return read(&VuLoginHandshake::cancelled_); }
uint32_t VuLoginHandshake::ExpectedLoginPacketType() { return read(&VuLoginHandshake::expectedLoginPacketType_); }
int32_t VuLoginHandshake::promptTime() { return read(&VuLoginHandshake::promptTime_); }
int32_t VuLoginHandshake::waitingforuserTime() { return read(&VuLoginHandshake::waitingforuserTime_); }

// The time to reach the agent is closed and the hello stage is opened before sending, so
// helloTime, which onPacket closes, covers the whole round trip.
void VuLoginHandshake::sendHello() {
    session_->updateTimings([](SessionTimings& timings) {
        timings.connectionToAgentTime = millisecondsSince(timings.connectionToAgentStartDate);
        timings.helloStartDate = now();
    });
    if (const auto connection = connection_.lock()) {
        // The HELLO goes straight to the encoder on the calling thread, with no terminating zero
        // byte.
        connection->packetEncoder().addBufferDirect(AUTH_HELLO, bytesOf("<HELLO/>"));
    }
}

uint32_t VuLoginHandshake::sessionCipher() { return read(&VuLoginHandshake::sessionCipher_); }

// Turns stream encryption on as soon as an acceptable session start answer arrives, before
// onPacket handles that answer.
void VuLoginHandshake::onSessionStartAnswer(std::string_view text) {
    // Runs only while a session start answer is awaited; at any other stage the keys are left
    // alone.
    if (expectedLoginPacketType_ != PACKET_SESSION_START) return;
    // Two answers qualify. The first is "OK" with no secondary authentication pending. The second
    // is the first "AUTH_REQUIRED": for example, a first AUTH_REQUIRED with a try count of 0
    // qualifies, and a later one after a failed master password does not.
    const bool qualifies = (contains(text, "OK") && !SecondaryAuthRequired_) ||
                           (contains(text, "AUTH_REQUIRED") && SecondaryAuthTryCount_ == 0);
    const auto connection = connection_.lock();
    if (!qualifies || !connection) return;
    // The cipher follows the AES support and key size that the agent reported in the decrypted
    // session information.
    sessionCipher_ = SessionKeys::sessionCipherFor(info_.AESSupported, info_.AESKeySize);
    bool signStream = false;
    if (info_.AESSupported) {
        // AES streams may carry their own signature; RC4 streams never do.
        signStream = info_.aes_hmac_supported;
        session_->updateAgent([signStream](AgentValues& agent) { agent.sessionCipherAuth = signStream; });
    }
    // Outgoing packets use the local key and incoming packets use the remote key, both with the
    // same cipher and signing choice.
    connection->packetEncoder().SetEncryptionKey(LocalEncryptionKey_, sessionCipher_, signStream);
    connection->packetDecoder().SetEncryptionKey(RemoteEncryptionKey_, sessionCipher_, signStream);
}

void VuLoginHandshake::ProcessLoginPacket(uint32_t type, ByteView data, std::function<void()> handled) {
    // Every answer may derive keys with round counts the agent chooses: the
    // work runs on the login's queue, and the connection holds its stream
    // until `handled`, so the receiving thread never waits for it.
    post([type, text = std::string(data.begin(), data.end()), handled = std::move(handled)](VuLoginHandshake& login) {
        // onSessionStartAnswer must run before onPacket: processAuthRequired increments
        // SecondaryAuthTryCount_, and the "AUTH_REQUIRED" test needs it still at 0.
        if (type == PACKET_SESSION_START) login.onSessionStartAnswer(text);
        login.onPacket(type, text);
        // `handled` runs even when onPacket ignored the packet, so the connection's stream is
        // always released.
        handled();
    });
}

// Reports a finished login to the viewer once, because the stored result is swapped out for an
// empty optional.
void VuLoginHandshake::loginPacketDone() {
    std::optional<LoginResult> result;
    result_.update([&](std::optional<LoginResult>& finished) { result = std::exchange(finished, std::nullopt); });
    // The session starts before the next frame is routed.
    const auto connection = connection_.lock();
    const auto viewer = this->viewer();
    // Nothing happens without a stored result or when either the connection or the viewer is gone.
    if (result && connection && viewer) viewer->HandleLoginSucceeded(connection, std::move(*result));
}

void VuLoginHandshake::onPacket(uint32_t type, const std::string& text) {
    // A packet of any other type is logged and dropped without stopping the login.
    if (type != expectedLoginPacketType_) {
        log::error("LOGIN - Received unexpected packet type...");
        log::error("PacketType -> {}", type);
        return;
    }
    bool stop = false;
    switch (type) {
    // Each case closes its stage's timing before the answer is processed, so a slow handler does
    // not lengthen the recorded round trip.
    case AUTH_HELLO:
        endStage(*session_, &SessionTimings::helloStartDate, &SessionTimings::helloTime);
        stop = ProcessHELLOPacket(text);
        break;
    case AUTH_STAGE1:
        endStage(*session_, &SessionTimings::stage1StartDate, &SessionTimings::stage1Time);
        stop = ProcessStage1Response(text);
        break;
    case AUTH_STAGE2:
        endStage(*session_, &SessionTimings::stage2StartDate, &SessionTimings::stage2Time);
        stop = ProcessStage2Response(text);
        break;
    case PACKET_SESSION_START:
        endStage(*session_, &SessionTimings::sessionStartDate, &SessionTimings::sessionStartTime);
        stop = ProcessSessionStart(text);
        break;
    // The ready stage is closed only by finishLogin, since WAITING answers can repeat before the
    // final OK.
    case CLIENT_READY:
        stop = ProcessReadyPacket(text);
        break;
    default:
        break;
    }
    // A true result from any handler tears the connection down through stopLogin.
    if (stop) stopLogin();
}

// MARK: - Stages 1 and 2

bool VuLoginHandshake::ProcessHELLOPacket(const std::string& text) {
    // An answer without content ends the login.
    if (!noxa::hasContent(text)) {
        log::error("VuLoginHandshake::ProcessHELLOPacket - Error - Empty response...");
        return true;
    }
    // Reset to the legacy mode first, so a HELLO that fails to parse leaves no mode from an
    // earlier answer.
    answerMode_ = SessionKeys::kLegacyKeys;
    bool hello = false, sid = false, challengePresent = false, versionPresent = false, saltPresent = false;
    // Only the presence of hello and sid is checked; their values are not used.
    readString(text, "hello", hello);
    const std::string challenge = readString(text, "challenge", challengePresent);
    readString(text, "sid", sid);
    if (!hello || !challengePresent || !sid) {
        log::error("VuLoginHandshake::ProcessHELLOPacket - Invalid data... data not found...");
        return true;
    }
    // rfv "1" selects challenge version 1; any other value, or no rfv, selects 0.
    const uint32_t challengeVersion = readString(text, "rfv", versionPresent) == "1" ? 1 : 0;
    const std::string salt = readString(text, "salt", saltPresent);

    // An empty session mode falls through to the RDC request in GenStage1Request.
    const auto request = GenStage1Request(challenge, session_->GetServerPasswd(), salt, "", challengeVersion);
    if (!request) {
        // A count the viewer will not spend its time on ends the login:
        // the plain password would not be what the agent expects either.
        log::error("VuLoginHandshake::ProcessHELLOPacket - Error: the password salt asks for more than {} rounds; "
                   "the login ends",
                   SessionKeys::kMaxPeerRounds);
        return true;
    }
    // Characters that Windows-1252 cannot carry make the encoding fail, and the login then stops.
    auto bytes = noxa::encodeText(*request, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) {
        log::error("VuLoginHandshake::ProcessHELLOPacket - Error: Failed to encode the request");
        return true;
    }
    // The next expected type is set before the send is queued, so a fast STAGE1 reply is not
    // dropped as unexpected.
    expectedLoginPacketType_ = AUTH_STAGE1;
    startStage(*session_, &SessionTimings::stage1StartDate);
    sendOnMainQueue(AUTH_STAGE1, std::move(*bytes));
    return false;
}

// Builds the stage 1 answer to the agent's challenge, together with the session mode request
// protected by a key made from the challenge.
std::optional<std::string> VuLoginHandshake::GenStage1Request(const std::string& challenge,
                                                              const std::string& password, const std::string& salt,
                                                              const std::string& sessionMode,
                                                              uint32_t challengeVersion) {
    // Any earlier derived and server passwords are wiped before the new password is stored, so a
    // repeated HELLO leaves no stale secret.
    if (derivedPasswd_) wipe(*derivedPasswd_);
    derivedPasswd_.reset();
    wipe(serverPasswd_);
    serverPasswd_.assign(password.begin(), password.end());

    auto answer =
        SessionKeys::GenChallengeAnswer(bytesOf(challenge), bytesOf(userName_), serverPasswd_, challengeVersion, salt);
    // An answer refused for its round count leaves derivedPasswd_ reset and answerMode_ unchanged.
    if (answer.tooManyRounds) return std::nullopt;
    answerMode_ = answer.answerMode;
    // Once set, the derived password becomes the secret that secret() returns for every later key.
    derivedPasswd_ = std::move(answer.derivedPasswd);

    std::string sessionRequest;
    // For example, "smChat" sends <MODE>CHAT</MODE>; any mode not listed, "" included, asks for
    // remote control with the initial image width, height and format.
    if (sessionMode == "smChat") {
        sessionRequest = "<MODE>CHAT</MODE>";
    } else if (sessionMode == "smAuthCheck") {
        sessionRequest = "<MODE>AUTHCHECK</MODE>";
    } else if (sessionMode == "smUserManager") {
        sessionRequest = "<MODE>USERMANAGE</MODE>";
    } else if (sessionMode == "smFileShare") {
        sessionRequest = "<MODE>FILESHARE</MODE>";
    } else if (sessionMode == "smFileTransfer") {
        sessionRequest = "<MODE>FTP</MODE>";
    } else {
        sessionRequest = "<MODE>RDC</MODE><IMGW>" + std::to_string(kInitialImgW) + "</IMGW><IMGH>" +
                         std::to_string(kInitialImgH) + "</IMGH><IMGFMT>" + std::to_string(kInitialImgFmt) +
                         "</IMGFMT>";
    }

    std::string protectedRequest;
    // If no key can be made, SESSION_REQ is sent empty. The key is wiped right after it protects
    // the request.
    if (auto key = SessionKeys::GenKeyDigest_V2(bytesOf(challenge), bytesOf(userName_), secret(), answerMode_)) {
        protectedRequest = SessionKeys::protectText(*key, answerMode_, sessionRequest);
        wipe(*key);
    }
    return "<ANSWER>" + answer.answer + "</ANSWER><ANSWER_MODE>" + std::to_string(answerMode_) +
           "</ANSWER_MODE><SESSION_REQ>" + protectedRequest + "</SESSION_REQ>";
}

// Checks the agent's validation, records its version and kind, derives both session keys and sends
// the stage 2 request.
bool VuLoginHandshake::ProcessStage1Response(const std::string& text) {
    if (!noxa::hasContent(text)) {
        log::error("VuLoginHandshake::ProcessStage1Response - Error: empty response...");
        return true;
    }
    // Too many sessions is checked before validation, so the viewer gets its specific status
    // instead of a generic failure.
    if (contains(text, "<TOO_MANY_SESSIONS/>")) {
        onViewer([](LoginViewer& viewer) { viewer.HandleTooManySessionsStatus(); });
        return true;
    }
    if (!contains(text, "<validated/>")) {
        log::error("VuLoginHandshake::ProcessStage1Response - Invalid: {}", text);
        return true;
    }
    bool present = false;
    // `present` is shared and ignored: a missing version is stored as an empty string.
    std::string serverVersion = readString(text, "version", present);
    const std::string protocolVersion = readString(text, "proto_version", present);
    const bool service = readBool(text, "service");
    session_->updateAgent([&](AgentValues& agent) {
        agent.ServerVersion = std::move(serverVersion);
        agent.ProtocolVersion = protocolVersion;
        agent.InternalVersion = protocolVersion;
        agent.isService = service;
        // A service agent is recorded as already holding admin rights with its privilege request
        // done.
        if (service) {
            agent.UserHasAdmin = true;
            agent.UACEnabled = true;
            agent.RequestedPrivileges = true;
            agent.RequestAdminPrivilegeDone = true;
        }
    });
    if (service) {
        log::info("VuLoginHandshake::ProcessStage1Response - Connection to AGENT");
    } else {
        onViewer([](LoginViewer& viewer) { viewer.setAppletFlag(true); });
        log::info("VuLoginHandshake::ProcessStage1Response - Connection to APPLET");
    }

    const ByteView userName = bytesOf(userName_);
    const ByteView secret = this->secret();
    // Cleared here because HandleStage1Response sets it when the agent sends no id.
    cancelled_ = false;
    if (!HandleStage1Response(text, userName, secret)) return true;

    // A fresh random seed of kSessionSeedSize characters yields the local (outgoing) encryption
    // key.
    LocalSessionSeedKey_ = noxa::randomStringOfLen(SessionKeys::kSessionSeedSize);
    if (!SessionKeys::GenSessionEncryptKey_V2(userName, secret, bytesOf(LocalSessionSeedKey_), answerMode_,
                                              LocalEncryptionKey_)) {
        log::error("VuLoginHandshake::ProcessStage1Response - Error: Failed to generate request stage 2");
        return true;
    }
    // sessionId_ was set by HandleStage1Response only after every step succeeded, so it belongs to
    // this answer.
    auto request = GenStage2Request(LocalSessionSeedKey_, userName, secret, bytesOf(sessionId_));
    if (!request) {
        log::error("VuLoginHandshake::ProcessStage1Response - Error: Failed to generate request");
        return true;
    }
    expectedLoginPacketType_ = AUTH_STAGE2;
    startStage(*session_, &SessionTimings::stage2StartDate);
    sendOnMainQueue(AUTH_STAGE2, std::move(*request));
    return false;
}

// The order matters. The seed is opened with a key from the id, the remote key is derived from
// that seed, and the session information is opened with that remote key, so each step needs the
// one before it.
bool VuLoginHandshake::HandleStage1Response(const std::string& text, ByteView userName, ByteView secret) {
    bool present = false;
    const std::string id = readString(text, "id", present);
    const std::string seed = readString(text, "session", present);
    // Only a missing id marks the login cancelled; the other failures just return false.
    if (id.empty()) {
        log::error("VuLoginHandshake::HandleStage1Response - id is empty...");
        cancelled_ = true;
        return false;
    }
    if (!DecryptSessionSeedKey_V2(userName, secret, bytesOf(id), seed)) return false;
    if (!SessionKeys::GenSessionEncryptKey_V2(userName, secret, bytesOf(RemoteSessionSeedKey_), answerMode_,
                                              RemoteEncryptionKey_)) {
        return false;
    }
    if (!DecryptAndParseSessionInformation(text, RemoteEncryptionKey_)) return false;
    // Stored only after everything succeeded, so a failed answer leaves the previous id in place.
    sessionId_ = id;
    return true;
}

bool VuLoginHandshake::DecryptSessionSeedKey_V2(ByteView u, ByteView p, ByteView sessionId,
                                                const std::string& protectedSeed) {
    // The key comes from the session id, user name and secret, in the current answer mode.
    auto key = SessionKeys::GenKeyDigest_V2(sessionId, u, p, answerMode_);
    if (!key) {
        log::error("VuLoginHandshake::DecryptSessionSeedKey_V2 - Error: key error...");
        return false;
    }
    // The key is wiped before the result is checked, so a failed open does not leave it behind.
    auto seed = SessionKeys::openText(*key, answerMode_, protectedSeed);
    wipe(*key);
    if (!seed) {
        log::error("VuLoginHandshake::DecryptSessionSeedKey_V2 - Error: cannot load from base 64");
        return false;
    }
    wipe(RemoteSessionSeedKey_);
    RemoteSessionSeedKey_ = std::move(*seed);
    // Clears whatever the moved-from optional still holds.
    wipe(*seed);
    return true;
}

// Opens the protected session information, stores it in info_ and the session, and passes the
// agent's feature flags to the connection.
bool VuLoginHandshake::DecryptAndParseSessionInformation(const std::string& text, ByteView receivingKey) {
    bool present = false;
    const std::string protectedInfo = readString(text, "sessioninfo", present);
    if (protectedInfo.empty()) {
        log::error("VuLoginHandshake::DecryptAndParseSessionInformation - Failed to load from secure string...");
        return false;
    }
    const auto info = SessionKeys::openText(receivingKey, answerMode_, protectedInfo);
    if (!info) {
        log::error("[VuConnection::ProcessLoginPacket] Decrypt - Salt not found...");
        return false;
    }
    info_ = applySessionInformation(*info, settings_.launchFlavour, *session_);
    if (const auto connection = connection_.lock()) {
        // The flags are only passed on while the connection is still alive.
        connection->setSupportsImageFlowControl(info_.SupportsImageFlowControl);
        connection->setSupportsBitmapCache(info_.SupportsBitmapCache);
        connection->setSupportsVideoChat(info_.capabilities.SupportsVideoChat);
        connection->setSupportsRemoteAudio(info_.capabilities.SupportsRemoteAudio);
        connection->setMissingAudioCaptureDriver(info_.capabilities.MissingAudioCaptureDriver);
        connection->setSupportsVoIP(info_.capabilities.SupportsVoIP);
        connection->setSupportsEnhancedFileLists(info_.capabilities.SupportsEnhancedFileLists);
    }
    // The agent's salt sets the decoder's signing key and the viewer's salt sets the encoder's.
    // Because of &&, a refused agent salt stops before the viewer's salt is applied.
    return applySigningSalt(info_.agentSigningSalt, true) && applySigningSalt(info_.viewerSigningSalt, false);
}

// An empty salt or a gone connection sets no signing key but lets the login go on; only too many
// rounds ends it.
bool VuLoginHandshake::applySigningSalt(const std::string& saltText, bool incoming) {
    const auto connection = connection_.lock();
    if (!noxa::hasContent(saltText) || !connection) return true;
    Bytes salt;
    uint32_t iterations = 0;
    switch (SessionKeys::ReadSaltString(saltText, salt, iterations)) {
    case SessionKeys::SaltReading::Parsed:
        break;
    // A malformed salt is logged and skipped, and the direction keeps whatever signing key it had.
    case SessionKeys::SaltReading::Malformed:
        log::error("VuLoginHandshake::applySigningSalt - {} - Couldn't parse the string...", incoming ? "Ass" : "Vss");
        return true;
    case SessionKeys::SaltReading::TooManyRounds:
        log::error("VuLoginHandshake::applySigningSalt - {} - Error: the signing salt asks for more than {} rounds; "
                   "the login ends",
                   incoming ? "Ass" : "Vss", SessionKeys::kMaxPeerRounds);
        return false;
    }
    // The signing keys come from the server password itself, never from
    // the derived one.
    const uint32_t rounds = SessionKeys::saltRounds(iterations);
    if (incoming) {
        connection->packetDecoder().SetHMACKeyFromMasterKey(serverPasswd_, salt, rounds, false);
    } else {
        connection->packetEncoder().SetHMACKeyFromMasterKey(serverPasswd_, salt, rounds);
    }
    return true;
}

// Each direction gets its own secp521r1 key pair. Its public key is added to the capabilities, and
// the shared secret with the agent's public key derives that direction's encryption key.
bool VuLoginHandshake::generateECDHESecretAndDerivedKeys(std::string& capabilities) {
    // A negative round count is no count: the re-keying then keeps the key.
    const auto rounds = [](int32_t count) { return uint32_t(std::max(0, count)); };
    // The agent re-keys with its counts too, so a direction that cannot
    // follow would leave the stream unreadable: the login ends instead.
    const auto refused = [](int32_t count) {
        log::error("VuLoginHandshake::generateECDHESecretAndDerivedKeys - Error: re-keying asks for {} rounds, "
                   "more than {}; the login ends",
                   count, SessionKeys::kMaxPeerRounds);
        return false;
    };
    using Derivation = SessionKeys::Derivation;
    noxa::NoxaECDHE localECDHE(noxa::NoxaECDHE::kSecp521r1);
    noxa::NoxaECDHE remoteECDHE(noxa::NoxaECDHE::kSecp521r1);
    // A key pair that cannot be created adds nothing for that direction and does not end the
    // login.
    if (localECDHE.createKey()) {
        capabilities += "<viewer_enc_key_dhkx_viewer_pk>" + localECDHE.publicKey() + "</viewer_enc_key_dhkx_viewer_pk>";
        switch (SessionKeys::deriveEncryptionKeyFromSharedSecret(localECDHE, info_.viewerEncKeyDHKXAgentPK,
                                                                 rounds(info_.viewerEncKeyDerivRounds),
                                                                 LocalEncryptionKey_)) {
        case Derivation::Derived:
            // Only a derived local key marks the session as using this key exchange.
            session_->updateAgent([](AgentValues& agent) { agent.sessionECDHEKX = true; });
            break;
        // A failed derivation is logged and the login goes on.
        case Derivation::Failed:
            log::error("VuLoginHandshake::generateECDHESecretAndDerivedKeys - Failed to derive local encryption key...");
            break;
        case Derivation::Refused:
            return refused(info_.viewerEncKeyDerivRounds);
        }
    }
    if (remoteECDHE.createKey()) {
        capabilities += "<agent_enc_key_dhkx_viewer_pk>" + remoteECDHE.publicKey() + "</agent_enc_key_dhkx_viewer_pk>";
        switch (SessionKeys::deriveEncryptionKeyFromSharedSecret(remoteECDHE, info_.agentEncKeyDHKXAgentPK,
                                                                 rounds(info_.agentEncKeyDerivRounds),
                                                                 RemoteEncryptionKey_)) {
        case Derivation::Derived:
            break;
        case Derivation::Failed:
            log::error(
                "VuLoginHandshake::generateECDHESecretAndDerivedKeys - Failed to derive remote encryption key...");
            break;
        case Derivation::Refused:
            return refused(info_.agentEncKeyDerivRounds);
        }
    }
    return true;
}

// The seed is protected with a key from the session id, and the capability list with a key from
// the seed itself, so the agent needs the seed to read the capabilities.
std::optional<Bytes> VuLoginHandshake::GenStage2Request(const std::string& seed, ByteView userName, ByteView secret,
                                                        ByteView sessionId) {
    auto sessionKey = SessionKeys::GenKeyDigest_V2(sessionId, userName, secret, answerMode_);
    auto paramsKey = SessionKeys::GenKeyDigest_V2(bytesOf(seed), userName, secret, answerMode_);
    if (!sessionKey || !paramsKey) return std::nullopt;
    const std::string protectedSeed = SessionKeys::protectText(*sessionKey, answerMode_, seed);
    wipe(*sessionKey);

    std::string capabilities = "<client_supports_quickdash>true</client_supports_quickdash>";
    // AES support and signing are repeated back as the agent reported them, with a 256-bit key
    // size.
    if (info_.AESSupported) {
        capabilities += "<aes_supported>true</aes_supported><aes_key_size>256</aes_key_size>";
        capabilities += info_.aes_hmac_supported ? "<aes_hmac_supported>true</aes_hmac_supported>"
                                                 : "<aes_hmac_supported>false</aes_hmac_supported>";
    }
    if (settings_.launchFlavour == 5) {
        capabilities += "<client_supports_chat_peer_xml>true</client_supports_chat_peer_xml>";
    }
    capabilities += "<viewer_version>" + settings_.viewerVersion + "</viewer_version>";
    // A missing request id is sent as an empty element.
    capabilities += "<request_id>" + session_->RequestID().value_or("") + "</request_id>";
    capabilities += std::string("<client_supports_bitmap_cache>") + (info_.SupportsBitmapCache ? "true" : "false") +
                    "</client_supports_bitmap_cache>";
    capabilities += "<client_supports_extended_clipboard_formats>true</client_supports_extended_clipboard_formats>";
    capabilities += "<client_supports_clipboard_packet_split>true</client_supports_clipboard_packet_split>";
    // Key exchange is offered only when the agent supports it. The derivations may then overwrite
    // the encryption keys that ProcessStage1Response derived from the seeds.
    if (session_->agent()->serverSupportsDiffieHellmanKeyExchange) {
        capabilities += "<client_supports_diffie_hellman_key_exchange>true</client_supports_diffie_hellman_key_exchange>"
                        "<client_supported_diffie_hellman_curves>secp521r1</client_supported_diffie_hellman_curves>";
        // A refused round count ends the request; the params key is wiped before returning.
        if (!generateECDHESecretAndDerivedKeys(capabilities)) {
            wipe(*paramsKey);
            return std::nullopt;
        }
    }
    if (settings_.isQuil) capabilities += "<is_quil_session>true</is_quil_session>";
    const std::string protectedParams = SessionKeys::protectText(*paramsKey, answerMode_, capabilities);
    wipe(*paramsKey);
    // An empty protected part makes the whole request fail, and the caller ends the login.
    if (protectedSeed.empty() || protectedParams.empty()) return std::nullopt;

    const std::string request = "<SESSION>" + protectedSeed + "</SESSION><PARAMS>" + protectedParams + "</PARAMS>";
    Bytes bytes(request.begin(), request.end());
    bytes.push_back(0);  // the agent reads this request as a C string
    return bytes;
}

// Any answer without "OK" ends the login. Otherwise the secondary authentication state is reset
// and a plain session start is requested.
bool VuLoginHandshake::ProcessStage2Response(const std::string& text) {
    if (!contains(text, "OK")) {
        log::error("VuLoginHandshake::ProcessStage2Response - Authentication Stage 2 - Response Not OK: {}", text);
        return true;
    }
    // Resets secondary authentication, so onSessionStartAnswer accepts "OK" and a first
    // "AUTH_REQUIRED".
    SecondaryAuthRequired_ = false;
    wipeSecondaryElements();
    SecondaryAuthTryCount_ = 0;
    std::string request = "<START/>";
    for (const auto& [name, element] : SessionStartReqExtraParams_) request += element;
    expectedLoginPacketType_ = PACKET_SESSION_START;
    startStage(*session_, &SessionTimings::sessionStartDate);
    sendOnMainQueue(PACKET_SESSION_START, Bytes(request.begin(), request.end()));
    log::info("VuLoginHandshake::ProcessStage2Response - Response sent...");
    // Shows the starting text on the viewer through the main queue.
    showLoadingText("starting_");
    return false;
}

// MARK: - Session start and secondary authentication

bool VuLoginHandshake::ProcessSessionStart(const std::string& text) {
    // Each answer starts with no extra request elements and no secondary request pending.
    wipeSecondaryElements();
    DoSecondaryAuth_ = false;
    // The first word found decides; "OK" is looked for first, as the agent
    // expects.
    if (contains(text, "OK")) {
        sendClientReady();
        return false;
    }
    if (contains(text, "AUTH_REQUIRED")) {
        processAuthRequired(text);
        return false;
    }
    if (contains(text, "TWOFA_REQUIRED")) {
        processTwoFactorRequired();
        return false;
    }
    if (contains(text, "TOO_MANY_RETRIES")) {
        log::info("VuLoginHandshake::ProcessSessionStart - PACKET_SESSION_START - Cancelled - Too Many Retries");
        showLoadingText("too_many_retries_viewer_loading");
        return true;
    }
    if (contains(text, "FAILED")) {
        log::error("VuLoginHandshake::ProcessSessionStart - Start - connection has failed...");
        cancelled_ = true;
        showLoadingText("too_many_retries_viewer_loading");
        onViewer([](LoginViewer& viewer) { viewer.HandleTooManySessionsStatus(); });
        return true;
    }
    if (contains(text, "BUSY")) {
        log::error("VuLoginHandshake::ProcessSessionStart - Start - server is busy...");
        showLoadingText("login_failed_viewer_loading");
        onViewer([](LoginViewer& viewer) { viewer.HandleTooManySessionsStatus(); });
        return true;
    }
    // An answer holding none of the known words ends the login.
    return true;
}

// Handles a demand for a master password (AUTH_TYPE 1) or a remote account (AUTH_TYPE 2). A value
// saved by the viewer is used when there is one; otherwise a prompt opens.
void VuLoginHandshake::processAuthRequired(const std::string& text) {
    // Marks the connection as waiting for the user while the secondary authentication is pending.
    if (const auto connection = connection_.lock()) connection->setWaitingForUserInteration(true);
    log::info("VuLoginHandshake::processAuthRequired - User Authentication Required - Received");
    bool present = false;
    const std::string authType = readString(text, "AUTH_TYPE", present);
    SecondaryAuthRequired_ = true;
    // Counted here, after onSessionStartAnswer has already checked the count for this answer.
    ++SecondaryAuthTryCount_;
    const auto viewer = this->viewer();
    if (authType == "1") {
        showLoadingText("secondary_authentication_required_master_password_");
        DoSecondaryAuth_ = true;
        auto saved = viewer ? viewer->MasterPasswd() : std::nullopt;
        if (!saved) {
            openPrompt(Prompt::MasterPassword);
            return;
        }
        // A saved password is hashed into the request and sent without asking the user.
        replace(masterPass_, std::move(saved));
        addMasterPasswordElement();
        sendSecondaryRequest();
    } else if (authType == "2") {
        DoSecondaryAuth_ = true;
        auto savedUser = viewer ? viewer->RemoteUser() : std::nullopt;
        if (!savedUser) {
            openPrompt(Prompt::RemoteAccount);
            return;
        }
        replace(user_, std::move(savedUser));
        // The viewer is known to be alive here, since a saved user can only come from it.
        replace(pass_, viewer->RemotePassword());
        addRemoteAccountElement();
        sendSecondaryRequest();
    } else {
        log::error("VuLoginHandshake::processAuthRequired - PACKET_SESSION_START - Cancelled Unknow Auth");
        cancelled_ = true;
        // Nobody is asked anything, so the transport's time-outs apply
        // again: a login left waiting would otherwise be extended forever.
        if (const auto connection = connection_.lock()) connection->setWaitingForUserInteration(false);
        showLoadingText("unknown_authentication_type_viewer_loading");
    }
}

// A two-factor code is never taken from the viewer's saved values: the user is always asked.
void VuLoginHandshake::processTwoFactorRequired() {
    if (const auto connection = connection_.lock()) connection->setWaitingForUserInteration(true);
    DoSecondaryAuth_ = true;
    ++SecondaryAuthTryCount_;
    openPrompt(Prompt::TwoFactor);
}

// Rebuilds the extra elements for a two-factor answer. A kept master password is hashed in again,
// and the code is escaped into a TWOFA element.
void VuLoginHandshake::processSecondaryLogin() {
    // A master password that cannot be encoded has already cancelled the login through
    // refuseAnswer.
    if (masterPass_ && !addMasterPasswordElement()) return;
    if (code_) {
        SessionStartReqExtraParams_["TWOFA"] = "<TWOFA>" + VuConnection::xmlSimpleEscape(*code_) + "</TWOFA>";
    } else {
        SessionStartReqExtraParams_.erase("TWOFA");
    }
    // For example, an empty code with no master password leaves no element, and the login is
    // cancelled.
    if (SessionStartReqExtraParams_.empty()) {
        log::info("VuLoginHandshake::processSecondaryLogin - User Authentication Remote Account - Cancelled");
        cancelled_ = true;
        cancelLogin();
        return;
    }
    DoSecondaryAuth_ = true;
}

void VuLoginHandshake::addRemoteAccountElement() {
    // Escaped, so that the account's texts cannot end their elements.
    SessionStartReqExtraParams_["CRED"] = "<CRED><USER>" + VuConnection::xmlSimpleEscape(user_.value_or("")) +
                                          "</USER><PASS>" + VuConnection::xmlSimpleEscape(pass_.value_or("")) +
                                          "</PASS></CRED>";
}

// Only the upper-case hex SHA-256 of the Windows-1252 bytes is sent, never the password itself.
// masterPass_ must hold a value.
bool VuLoginHandshake::addMasterPasswordElement() {
    auto bytes = noxa::encodeText(*masterPass_, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) {
        refuseAnswer();
        return false;
    }
    SessionStartReqExtraParams_["CRED"] = "<CRED><PASS>" + noxa::sha256UpperHex(*bytes) + "</PASS></CRED>";
    // The encoded plain bytes are wiped once hashed.
    wipe(*bytes);
    return true;
}

// Shows one secondary authentication prompt, with a time limit. Any earlier prompt's limit is
// cancelled first.
void VuLoginHandshake::openPrompt(Prompt prompt) {
    if (prompt_) prompt_->limit.cancel();
    // The serial ties the time limit to this prompt, so a limit left over from an earlier prompt
    // is ignored by onPromptEnd.
    const uint64_t serial = ++promptsOpened_;
    // Dated and timed before it shows, so that neither an answer nor the
    // time that passes while it shows can precede them.
    prompt_ = OpenPrompt{prompt, serial, now(), {}};
    if (!closing_) {
        // The limit fires on the main queue and posts back to the login's queue. The weak pointer
        // lets the handshake go away first.
        prompt_->limit = platform::MainQueue::shared().after(kPromptWaitLimit, [weak = weak_from_this(), serial] {
            if (const auto self = weak.lock()) {
                self->post([serial](VuLoginHandshake& login) { login.onPromptEnd(PromptEnd::TimedOut, serial); });
            }
        });
    }
    // The two-factor prompt is the default, replaced for the other two kinds.
    void (LoginViewer::*show)() = &LoginViewer::handleTFACodeAuthenticationRequired;
    const char* startedLine = "Started prompttime date...";
    if (prompt == Prompt::MasterPassword) {
        show = &LoginViewer::handleMasterPasswordRequired;
        startedLine = "Started prompt time date...";
    } else if (prompt == Prompt::RemoteAccount) {
        show = &LoginViewer::handleRemoteAccountAuthenticationRequired;
    }
    onViewer([show, startedLine](LoginViewer& viewer) {
        (viewer.*show)();
        log::info("VuLoginHandshake::openPrompt - {}", startedLine);
        viewer.HandleLoadingTextChange("secondary_authentication_required_viewer_loading");
    });
    // When the connection is already closing, the prompt is shown and then ended at once, with no
    // time limit.
    if (closing_) onPromptEnd(PromptEnd::ConnectionClosed, serial);
}

// Applies the user's answer to the prompt that is showing, then sends the secondary session start
// request.
void VuLoginHandshake::onPromptAnswer(PromptAnswer& answer) {
    // A login that shows no prompt, or no longer, ignores answers.
    if (!prompt_) return;
    // Only answers present replace kept values. A user answer also replaces the password, even
    // with an empty one.
    if (answer.masterPass) replace(masterPass_, std::move(answer.masterPass));
    if (answer.code) replace(code_, std::move(answer.code));
    if (answer.user) {
        replace(user_, std::move(answer.user));
        replace(pass_, std::move(answer.pass));
    }
    prompt_->limit.cancel();
    // The prompt time runs from when the prompt was dated to when the user clicked, not to when
    // this event ran.
    promptTime_ = platform::millisecondsSince(prompt_->shownAt, answer.answeredAt);
    log::info("VuLoginHandshake::onPromptAnswer - Prompt Time: {}", promptTime_);
    const Prompt prompt = prompt_->prompt;
    // The prompt is dropped before the request is built, so a second answer to it is ignored.
    prompt_.reset();
    switch (prompt) {
    case Prompt::MasterPassword:
        addMasterPasswordElement();
        break;
    case Prompt::RemoteAccount:
        addRemoteAccountElement();
        break;
    case Prompt::TwoFactor:
        // A cancelled code prompt never got here: it ends the login even
        // when a master password would still make a request.
        processSecondaryLogin();
        break;
    }
    // Sends nothing when the login was cancelled or no secondary request is pending.
    sendSecondaryRequest();
}

// Ends the showing prompt when it is cancelled, times out or the connection closes. The login is
// marked cancelled and the pending elements are wiped.
void VuLoginHandshake::onPromptEnd(PromptEnd end, std::optional<uint64_t> serial) {
    // Without a serial, any showing prompt ends. For example, a limit from prompt 1 firing after
    // prompt 2 opened carries serial 1, not 2, and is ignored.
    if (!prompt_ || (serial && prompt_->serial != *serial)) return;  // a later prompt has its own limit
    prompt_->limit.cancel();
    const bool masterPassword = prompt_->prompt == Prompt::MasterPassword;
    prompt_.reset();
    log::info("VuLoginHandshake::onPromptEnd - {}", masterPassword ? "User Authentication Master Password - Cancelled"
                                                                   : "User Authentication Remote Account - Cancelled");
    cancelled_ = true;
    // A cancelled prompt has closed the session already, and a closing
    // connection needs no further close.
    if (end == PromptEnd::TimedOut) {
        log::error("VuLoginHandshake::onPromptEnd - The prompt was not answered in time; the session ends");
        cancelLogin();
    }
    wipeSecondaryElements();
}

// Set first, so a prompt opened later ends as soon as it is shown.
void VuLoginHandshake::onConnectionClosing() {
    closing_ = true;
    onPromptEnd(PromptEnd::ConnectionClosed, std::nullopt);
}

// Called with the user's answer. The time is taken at the click, so queue delay is not counted,
// and the answer is handled on the login's queue.
void VuLoginHandshake::HandleMasterPasswordAuthOkClick(std::string password) {
    // The answer is held through a shared_ptr, so copies of the std::function share one answer
    // instead of copying the secret.
    auto answer = std::make_shared<PromptAnswer>();
    answer->masterPass = std::move(password);
    answer->answeredAt = now();
    post([answer](VuLoginHandshake& login) { login.onPromptAnswer(*answer); });
    // Clears anything the moved-from argument still holds.
    wipe(password);
}

void VuLoginHandshake::HandleTFAAuthOkClick(std::string code) {
    auto answer = std::make_shared<PromptAnswer>();
    answer->code = std::move(code);
    answer->answeredAt = now();
    post([answer](VuLoginHandshake& login) { login.onPromptAnswer(*answer); });
    wipe(code);
}

void VuLoginHandshake::HandleRemoteAuthOkClick(std::string user, std::string password) {
    auto answer = std::make_shared<PromptAnswer>();
    answer->user = std::move(user);
    answer->pass = std::move(password);
    answer->answeredAt = now();
    post([answer](VuLoginHandshake& login) { login.onPromptAnswer(*answer); });
    wipe(user);
    wipe(password);
}

// The disconnect reason is set directly on the calling thread, while the prompt's end is posted to
// the login's queue.
void VuLoginHandshake::HandlePromptCancel() {
    post([](VuLoginHandshake& login) { login.onPromptEnd(PromptEnd::Cancelled, std::nullopt); });
    if (const auto viewer = this->viewer()) viewer->setDisconnectReason({ConnectionEndedDef::kClose, true, false});
}

// Posted, so closing is handled in order with the packets and answers already queued.
void VuLoginHandshake::connectionClosing() {
    post([](VuLoginHandshake& login) { login.onConnectionClosing(); });
}

// The cancel runs on the main queue and only if the connection is still alive.
void VuLoginHandshake::cancelLogin() {
    platform::MainQueue::shared().async([weak = connection_] {
        if (const auto connection = weak.lock()) connection->HandleRemoteAuthCancelClick();
    });
}

// Cancels the login when an answer cannot be encoded for the agent.
void VuLoginHandshake::refuseAnswer() {
    log::error("VuLoginHandshake::refuseAnswer - The secondary authentication answer holds characters that "
               "Windows-1252 cannot carry; the login is cancelled");
    cancelled_ = true;
    cancelLogin();
}

// Sends the session start request with the collected credential elements; without a pending
// secondary request, or once cancelled, it only wipes them.
void VuLoginHandshake::sendSecondaryRequest() {
    if (!DoSecondaryAuth_ || cancelled_) {
        wipeSecondaryElements();
        return;
    }
    std::string request = "<START/>";
    for (const auto& [name, element] : SessionStartReqExtraParams_) request += element;
    auto bytes = noxa::encodeText(request, noxa::TextEncoding::WindowsCP1252);
    // The plain request and its elements are wiped once encoded, and the pending flag is cleared,
    // so a repeated call sends nothing.
    wipe(request);
    wipeSecondaryElements();
    DoSecondaryAuth_ = false;
    if (!bytes) {
        refuseAnswer();
        return;
    }
    // The agent's answer comes back as another session start, handled again by
    // ProcessSessionStart.
    expectedLoginPacketType_ = PACKET_SESSION_START;
    sendOnMainQueue(PACKET_SESSION_START, std::move(*bytes));
}

// Wipes each element's text before the map is cleared.
void VuLoginHandshake::wipeSecondaryElements() {
    for (auto& [name, element] : SessionStartReqExtraParams_) wipe(element);
    SessionStartReqExtraParams_.clear();
}

// MARK: - Ready exchange

void VuLoginHandshake::sendClientReady() {
    std::string request = "<READY/>";
    const auto identifier = session_->lookup()->SessionUniqueIdentifier;
    if (identifier && noxa::hasContent(*identifier)) {
        const std::string token = SessionKeys::GenSessionToken(*identifier);
        if (noxa::hasContent(token)) request += "<SESSION_TOKEN>" + token + "</SESSION_TOKEN>";
    }
    expectedLoginPacketType_ = CLIENT_READY;
    // The ready stage starts on the main queue just before the packet is framed.
    platform::MainQueue::shared().async(
        [weak = connection_, session = session_, data = Bytes(request.begin(), request.end())] {
            startStage(*session, &SessionTimings::clientReadyStartDate);
            if (const auto connection = weak.lock()) connection->packetEncoder().addBufferDirect(CLIENT_READY, data);
        });
    // Marks the connection as waiting, since the remote user may have to accept the session.
    if (const auto connection = connection_.lock()) connection->setWaitingForUserInteration(true);
}

// Handles the agent's answers to READY: OK finishes the login, WAITING is acknowledged and keeps
// the login open, and any other answer stops it.
bool VuLoginHandshake::ProcessReadyPacket(const std::string& text) {
    if (contains(text, "OK")) {
        finishLogin();
        return false;
    }
    if (contains(text, "START_DECLINED_BY_USER")) {
        log::info("VuLoginHandshake::ProcessReadyPacket - Remote user rejected session...");
        if (const auto viewer = this->viewer()) viewer->HandleSessionDeclinedByUser();
        return true;
    }
    if (contains(text, "WAITING")) {
        // Only the first WAITING is dated, so the waiting time covers every repeat.
        if (!waitingforuserDateTime_) waitingforuserDateTime_ = now();
        if (const auto connection = connection_.lock()) connection->setWaitingForUserInteration(true);
        log::info("VuLoginHandshake::ProcessReadyPacket - Received waiting...");
        showLoadingText("waiting_for_remote_user_authorization_");
        // Each WAITING is acknowledged.
        sendOnMainQueue(WAITING_ACK, Bytes(kWaitingAck.begin(), kWaitingAck.end()));
        return false;
    }
    if (contains(text, "UNABLE_TO_ALERT_USER")) {
        log::info("VuLoginHandshake::ProcessReadyPacket - Ready - Unable to alert user...");
        if (const auto viewer = this->viewer()) viewer->HandleUnableToAlertUser();
        return true;
    }
    log::error("VuLoginHandshake::ProcessReadyPacket - Ready - Cancelled: {}", text);
    cancelled_ = true;
    return true;
}

// Records the waiting and ready timings, then builds the LoginResult that loginPacketDone later
// hands to the viewer.
void VuLoginHandshake::finishLogin() {
    // Measured from the first WAITING; without one it keeps its earlier value.
    if (waitingforuserDateTime_) waitingforuserTime_ = millisecondsSince(waitingforuserDateTime_);
    endStage(*session_, &SessionTimings::clientReadyStartDate, &SessionTimings::clientReadyTime);
    const auto connection = connection_.lock();
    if (connection) connection->setFirstImageDateTime(now());
    log::info("VuLoginHandshake::finishLogin - Valid response received...");
    // A cancelled login keeps its end reason and stays in the login state.
    if (cancelled_ || !connection) return;
    connection->setSessionCipher(sessionCipher_);
    LoginResult result;
    result.sessionCipher = sessionCipher_;
    result.promptTime = promptTime_;
    result.waitingforuserTime = waitingforuserTime_;
    // Kept for a reconnection's login; the two-factor code never is.
    result.masterPass = std::move(masterPass_);
    result.user = std::move(user_);
    result.pass = std::move(pass_);
    // Clears what the moved-from values still hold, and the two-factor code.
    for (auto* answer : {&masterPass_, &user_, &pass_, &code_}) wipe(*answer);
    result.capabilities = info_.capabilities;
    waitingforuserDateTime_.reset();
    // Stored rather than reported, so the viewer is told only from loginPacketDone.
    result_.set(std::move(result));
}

// MARK: - Helpers

ByteView VuLoginHandshake::secret() const {
    // The derived password, once stage 1 has made one, replaces the server password as the key
    // material.
    return derivedPasswd_ ? ByteView(*derivedPasswd_) : ByteView(serverPasswd_);
}

// Runs the task on the main queue, and only if the viewer is still alive by then.
void VuLoginHandshake::onViewer(std::function<void(LoginViewer&)> task) {
    platform::MainQueue::shared().async([weak = viewer_, task = std::move(task)] {
        if (const auto viewer = weak.lock()) task(*viewer);
    });
}

void VuLoginHandshake::showLoadingText(std::string key) {
    onViewer([key = std::move(key)](LoginViewer& viewer) { viewer.HandleLoadingTextChange(key); });
}

void VuLoginHandshake::sendOnMainQueue(uint32_t type, Bytes data) {
    // Login requests may carry answers to prompts: wiped once framed.
    platform::MainQueue::shared().async([weak = connection_, type, data = std::move(data)]() mutable {
        if (const auto connection = weak.lock()) connection->packetEncoder().addBufferDirect(type, data);
        wipe(data);
    });
}

// A connection through a gateway reports the failure to the gateway. Otherwise its socket is
// disconnected on the main queue.
void VuLoginHandshake::stopLogin() {
    const auto connection = connection_.lock();
    if (!connection) return;
    if (const auto gateway = connection->gatewayLink()) {
        gateway->handleConnectionFailed();
        return;
    }
    platform::MainQueue::shared().async([weak = connection_] {
        if (const auto connection = weak.lock()) connection->Socket()->disconnect();
    });
}

}  // namespace viewer
