/*
 * Drives the viewer's side of a login with a remote agent, in this order: a HELLO, two
 * authentication stages, a session-start request that may repeat for secondary authentication, and
 * a ready packet. ProcessLoginPacket accepts only the packet type held in expectedLoginPacketType_
 * and passes it to that step's handler. Each handler builds the next request, sets the next
 * expected type and queues the send on the main queue; a handler that returns true makes the login
 * stop. Keys come from the user name and password: MD5 digests in the legacy answer mode, or
 * PBKDF2-HMAC-SHA256 once a HELLO salt yields a derived password. Prompt answers arrive through
 * the Handle...Click methods while the handshake thread blocks in awaitPrompt, and secrets held in
 * members are cleansed when replaced and in the destructor.
 */
#include "viewer/transport/VuLoginHandshake.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

#include <fmt/format.h>

#include "noxautils/logger/Log.h"
#include "noxautils/network/NoxaNetworkUtils.h"
#include "noxautils/security/Digest.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/PBKDF2_HMAC_SHA256.h"
#include "noxautils/security/VuRC4.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/transport/KeepAliveThread.h"
#include "viewer/transport/VuConnection.h"

namespace viewer {

namespace log = noxa::log;
using noxa::ByteView;
using noxa::Bytes;

namespace {

// Length in bytes of the password that GenChallengeAnswer derives from the HELLO salt; once made,
// it replaces the server password as the secret behind every later key.
constexpr size_t kDerivedPasswdSize = 32;
// Length in bytes of each key that GenKeyDigest_V2 makes in derived mode.
constexpr size_t kDerivedKeySize = 256;
// PBKDF2 rounds for GenKeyDigest_V2 in derived mode; kStreamKeyRounds below is used only for the
// stream keys of GenSessionEncryptKey_V2.
constexpr uint32_t kKeyDigestRounds = 1024;
constexpr uint32_t kStreamKeyRounds = 4096;

// A plain substring test that matches anywhere in the text, not only as a whole word or tag.
bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// The value starts at defaultValue, and FindVariableBool's own result is not checked, so a missing
// tag and a tag holding the default read the same.
bool readBool(const std::string& text, std::string_view tag, bool defaultValue = false) {
    bool value = defaultValue;
    noxa::VuSimpleXML::FindVariableBool(text, tag, value, defaultValue);
    return value;
}

// A view over the string's own characters: it is valid only while that string lives and is not
// changed.
ByteView bytesOf(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

// The parts joined with ":" between them.
Bytes joined(std::initializer_list<ByteView> parts) {
    Bytes result;
    bool first = true;
    for (const auto& part : parts) {
        // The separator goes before every part but the first. So ("c", "u", "p") gives "c:u:p",
        // ("", "p") gives ":p", one part gets no colon, and an empty list gives an empty result.
        if (!first) result.push_back(':');
        first = false;
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

// OPENSSL_cleanse overwrites the bytes in a way the compiler may not drop as a dead store. The
// guard keeps data() of an empty vector out of the call, and clear() then leaves the buffer empty.
void wipe(Bytes& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

void wipe(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

// Resetting after the wipe lets later tests such as `if (masterPass_)` see that no answer is held.
void wipe(std::optional<std::string>& text) {
    if (text) wipe(*text);
    text.reset();
}

// Every date and elapsed time in this file is read from this shared wall clock.
platform::WallTime now() { return platform::Clock::shared()->wallNow(); }

// Whole milliseconds since `start` (0 without a start).
int32_t millisecondsSince(const std::optional<platform::WallTime>& start) {
    if (!start) return 0;
    // The cast truncates to whole milliseconds and narrows to 32 bits, so 1.9999 s counts as 1999.
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now() - *start).count());
}

// The same count, taken from a session Date field through its get().
int32_t millisecondsSince(const ServerSessionData::Date& start) { return millisecondsSince(start.get()); }

// Session events of the ready step.
constexpr uint32_t kEventSessionStart = 1;
constexpr uint32_t kEventViewerVersion = 10;
constexpr uint32_t kEventApplicationTitle = 400;
constexpr uint32_t kEventLocalMonitors = 4713;
constexpr uint32_t kEventConnectionTime = 802;

// With a null sink nothing is recorded, so callers can pass events.get() even when no dispatcher
// exists. Every event is dated now, with 0.0 as its fourth value.
void addEvent(SessionEventSink* events, uint32_t event, const std::string& text, int64_t value) {
    if (events) events->addEvent(event, text, value, 0.0, now());
}

// The launch flavour that leaves the session events unsent.
constexpr int64_t kEndUserFlavour = 2;

// present tells whether the tag was found, so an empty value can be told apart from a missing tag.
// Callers that share one flag across lookups see only the last lookup's result.
std::string readString(const std::string& text, std::string_view tag, bool& present) {
    std::string value;
    present = noxa::VuSimpleXML::FindVariableString(text, tag, value, "", false);
    return value;
}

}  // namespace

// The connection and viewer are held weakly, so the handshake keeps neither alive; every use locks
// them and copes with their absence. The session data is shared.
VuLoginHandshake::VuLoginHandshake(std::weak_ptr<VuConnection> connection, std::shared_ptr<ServerSessionData> session,
                                   std::string userName, std::weak_ptr<LoginViewer> viewer, Settings settings)
    : connection_(std::move(connection)),
      session_(std::move(session)),
      userName_(std::move(userName)),
      viewer_(std::move(viewer)),
      settings_(std::move(settings)) {}

// Every secret member is erased. The stream keys and seeds are cleansed in place, the prompt
// answers are wiped and reset, and any pending secondary-authentication elements are wiped as
// well.
VuLoginHandshake::~VuLoginHandshake() {
    wipe(serverPasswd_);
    if (derivedPasswd_) wipe(*derivedPasswd_);
    OPENSSL_cleanse(LocalEncryptionKey_.data(), LocalEncryptionKey_.size());
    OPENSSL_cleanse(RemoteEncryptionKey_.data(), RemoteEncryptionKey_.size());
    for (auto* seed : {&LocalSessionSeedKey_, &RemoteSessionSeedKey_}) OPENSSL_cleanse(seed->data(), seed->size());
    for (auto* answer : {&masterPass_, &user_, &pass_, &code_}) wipe(*answer);
    wipeSecondaryElements();
}

// Closes the timing of the connection-to-agent step and opens the HELLO timer, which
// ProcessLoginPacket closes when the reply arrives.
void VuLoginHandshake::sendHello() {
    session_->connectionToAgentTime = millisecondsSince(session_->connectionToAgentStartDate);
    session_->helloStartDate.set(now());
    if (const auto connection = connection_.lock()) {
        // Framed directly on the calling thread, not through the main queue; if the connection is
        // gone, nothing is sent.
        connection->packetEncoder().addBufferDirect(AUTH_HELLO, bytesOf("<HELLO/>"));
    }
}

void VuLoginHandshake::installSessionKeys(ByteView answer) {
    // The stream keys are changed only while the session-start reply is awaited; at any other step
    // this returns at once.
    if (expectedLoginPacketType_ != PACKET_SESSION_START) return;
    const std::string_view text(reinterpret_cast<const char*>(answer.data()), answer.size());
    // Keys are installed for an OK while no secondary authentication is pending, or for an
    // AUTH_REQUIRED while no secondary try has yet been counted.
    const bool qualifies = (contains(text, "OK") && !SecondaryAuthRequired_) ||
                           (contains(text, "AUTH_REQUIRED") && SecondaryAuthTryCount_ == 0);
    const auto connection = connection_.lock();
    if (!qualifies || !connection) return;
    // RC4 is used unless the session information announced AES.
    sessionCipher_ = kCipherRC4;
    bool signStream = false;
    if (AESSupported_) {
        // A key size of 256 selects AES-256 and 192 selects AES-192; any other value, 128
        // included, selects AES-128. Stream signing is turned on only with AES, and only when the
        // agent announced HMAC support.
        sessionCipher_ = AESKeySize_ == 256 ? kCipherAES256 : AESKeySize_ == 192 ? kCipherAES192 : kCipherAES128;
        signStream = aes_hmac_supported_;
        session_->sessionCipherAuth = signStream;
    }
    // Each direction has its own key, the encoder the local one and the decoder the remote one,
    // and both share the cipher and the signing choice.
    connection->packetEncoder().SetEncryptionKey(LocalEncryptionKey_, sessionCipher_, signStream);
    connection->packetDecoder().SetEncryptionKey(RemoteEncryptionKey_, sessionCipher_, signStream);
}

void VuLoginHandshake::ProcessLoginPacket(uint32_t type, ByteView data) {
    // A text copy for the XML lookups, while the raw bytes stay available for the chat forwarding.
    const std::string text(data.begin(), data.end());
    // Chat nickname packets go to the session window at any step. The packet still meets the
    // expected-type test below, so unless it is the awaited type it is also logged as unexpected.
    if (type == kChatNicknamePacket) {
        const auto connection = connection_.lock();
        if (const auto window = connection ? connection->sessionWindow() : nullptr) {
            window->HandleNewChatPacket(type, data);
        }
    }
    // A packet that is not the awaited type is logged and dropped, and the login goes on.
    if (type != expectedLoginPacketType_) {
        log::error("LOGIN - Received unexpected packet type...");
        log::error("PacketType -> {}", type);
        return;
    }
    bool stop = false;
    switch (type) {
        case AUTH_HELLO:
            // Each step's time runs from the date set when its request was queued to the arrival
            // of the reply, and it is recorded before the handler runs.
            session_->helloTime = millisecondsSince(session_->helloStartDate);
            stop = ProcessHELLOPacket(text);
            break;
        case AUTH_STAGE1:
            session_->stage1Time = millisecondsSince(session_->stage1StartDate);
            stop = ProcessStage1Response(text);
            break;
        case AUTH_STAGE2:
            session_->stage2Time = millisecondsSince(session_->stage2StartDate);
            stop = ProcessStage2Response(text);
            break;
        case PACKET_SESSION_START:
            session_->sessionStartTime = millisecondsSince(session_->sessionStartDate);
            stop = ProcessSessionStart(text);
            break;
        // The ready step has no timer here; startSession computes clientReadyTime.
        case CLIENT_READY:
            stop = ProcessReadyPacket(text);
            break;
        default:
            break;
    }
    // Only a handler that reports failure tears the connection down; a handler that succeeds has
    // already queued the next request.
    if (stop) stopLogin();
}

bool VuLoginHandshake::ProcessHELLOPacket(const std::string& text) {
    // An empty HELLO ends the login.
    if (!noxa::hasContent(text)) {
        log::error("VuLoginHandshake::ProcessHELLOPacket - Error - Empty response...");
        return true;
    }
    // Every HELLO starts in legacy mode; GenChallengeAnswer switches answerMode_ to derived keys
    // only when a usable salt arrives.
    answerMode_ = kLegacyKeys;
    bool hello = false, sid = false, challengePresent = false, versionPresent = false, saltPresent = false;
    readString(text, "hello", hello);
    const std::string challenge = readString(text, "challenge", challengePresent);
    readString(text, "sid", sid);
    // The hello, challenge and sid tags must all be present. Of their values, only the challenge
    // is used.
    if (!hello || !challengePresent || !sid) {
        log::error("VuLoginHandshake::ProcessHELLOPacket - Invalid data... data not found...");
        return true;
    }
    // Only an rfv of exactly "1" selects the HMAC-SHA256 answer; any other value, or a missing
    // tag, selects the MD5 answer.
    const uint32_t challengeVersion = readString(text, "rfv", versionPresent) == "1" ? 1 : 0;
    const std::string salt = readString(text, "salt", saltPresent);

    // An empty session mode makes GenStage1Request ask for a remote desktop session with the
    // initial image size and format.
    auto request = GenStage1Request(challenge, userName_, session_->GetServerPasswd(), salt, "", challengeVersion);
    // A request that Windows-1252 cannot carry ends the login.
    auto bytes = noxa::encodeText(request, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) {
        log::error("VuLoginHandshake::ProcessHELLOPacket - Error: Failed to encode the request");
        return true;
    }
    // The expected type is set before the send is queued, so a quick reply is not rejected as
    // unexpected.
    expectedLoginPacketType_ = AUTH_STAGE1;
    session_->stage1StartDate.set(now());
    sendOnMainQueue(AUTH_STAGE1, std::move(*bytes));
    return false;
}

bool VuLoginHandshake::ProcessStage1Response(const std::string& text) {
    if (!noxa::hasContent(text)) {
        log::error("VuLoginHandshake::ProcessStage1Response - Error: empty response...");
        return true;
    }
    // A report of too many sessions goes to the viewer, and the login stops.
    if (contains(text, "<TOO_MANY_SESSIONS/>")) {
        onViewer([](LoginViewer& viewer) { viewer.HandleTooManySessionsStatus(); });
        return true;
    }
    // A response without <validated/> is rejected, and the whole response is written to the log.
    if (!contains(text, "<validated/>")) {
        log::error("VuLoginHandshake::ProcessStage1Response - Invalid: {}", text);
        return true;
    }
    bool present = false;
    // The version fields are stored even when their tags are missing, in which case they hold
    // empty text.
    session_->ServerVersion.set(readString(text, "version", present));
    const std::string protocolVersion = readString(text, "proto_version", present);
    session_->ProtocolVersion.set(protocolVersion);
    session_->InternalVersion.set(protocolVersion);
    const bool service = readBool(text, "service");
    session_->isService = service;
    // A service connection gets its admin and elevation flags set to true without asking; any
    // other connection is marked as an applet in the viewer.
    if (service) {
        session_->UserHasAdmin = true;
        session_->UACEnabled = true;
        session_->RequestedPrivileges = true;
        session_->RequestAdminPrivilegeDone = true;
        log::info("VuLoginHandshake::ProcessStage1Response - Connection to AGENT");
    } else {
        onViewer([](LoginViewer& viewer) { viewer.setAppletFlag(true); });
        log::info("VuLoginHandshake::ProcessStage1Response - Connection to APPLET");
    }

    const ByteView userName = bytesOf(userName_);
    // This is the derived password when the HELLO salt produced one, and the server password
    // otherwise. The view points into a member, so that member must not change while the view is
    // in use.
    const ByteView secret = this->secret();
    // Cleared here, because HandleStage1Response sets it when the id is missing.
    cancelled_ = false;
    // The remote seed and the remote key must be ready first: the session information is decrypted
    // with that key, and it sets the AES and key-exchange flags that stage 2 reads.
    if (!HandleStage1Response(text, userName, secret)) return true;

    // A fresh random local seed for each login, of exactly kSessionSeedSize characters, which is
    // the length that legacy-mode key generation demands.
    LocalSessionSeedKey_ = noxa::randomStringOfLen(kSessionSeedSize);
    if (!GenSessionEncryptKey_V2(userName, secret, bytesOf(LocalSessionSeedKey_), answerMode_, LocalEncryptionKey_)) {
        log::error("VuLoginHandshake::ProcessStage1Response - Error: Failed to generate request stage 2");
        return true;
    }
    // The stage 2 request carries the local seed, protected with a key made from the session id,
    // so the agent can derive the same local key.
    auto request = GenStage2Request(LocalSessionSeedKey_, userName, secret, bytesOf(sessionId_));
    if (!request) {
        log::error("VuLoginHandshake::ProcessStage1Response - Error: Failed to generate request");
        return true;
    }
    expectedLoginPacketType_ = AUTH_STAGE2;
    session_->stage2StartDate.set(now());
    sendOnMainQueue(AUTH_STAGE2, std::move(*request));
    return false;
}

bool VuLoginHandshake::HandleStage1Response(const std::string& text, ByteView userName, ByteView secret) {
    bool present = false;
    // Only the id is checked here; the protected seed and the session information are checked
    // later, when they fail to decrypt.
    const std::string id = readString(text, "id", present);
    const std::string seed = readString(text, "session", present);
    if (id.empty()) {
        log::error("VuLoginHandshake::HandleStage1Response - id is empty...");
        cancelled_ = true;
        return false;
    }
    // The seed key comes from the session id in the challenge position, followed by the remote key
    // derived from that seed and then the decrypted session information.
    if (!DecryptSessionSeedKey_V2(userName, secret, bytesOf(id), seed)) return false;
    if (!GenSessionEncryptKey_V2(userName, secret, bytesOf(RemoteSessionSeedKey_), answerMode_, RemoteEncryptionKey_)) {
        return false;
    }
    if (!DecryptAndParseSessionInformation(text, RemoteEncryptionKey_)) return false;
    // The session id is kept only after all three steps succeed; GenStage2Request uses it next.
    sessionId_ = id;
    return true;
}

bool VuLoginHandshake::DecryptSessionSeedKey_V2(ByteView u, ByteView p, ByteView sessionId,
                                                const std::string& protectedSeed) {
    // The key for the protected seed comes from the session id, the user name and the secret.
    auto key = GenKeyDigest_V2(sessionId, u, p, answerMode_);
    if (!key) {
        log::error("VuLoginHandshake::DecryptSessionSeedKey_V2 - Error: key error...");
        return false;
    }
    noxa::VuSecureString seed(*key, secureStringCipher());
    // The digest is wiped as soon as the secure string has been built from it. The cipher follows
    // the answer mode: AES for derived keys, RC4 otherwise.
    wipe(*key);
    if (!seed.LoadFromBase64(protectedSeed)) {
        log::error("VuLoginHandshake::DecryptSessionSeedKey_V2 - Error: cannot load from base 64");
        return false;
    }
    // The remote seed is kept as text; GenSessionEncryptKey_V2 then checks its length against
    // kSessionSeedSize.
    RemoteSessionSeedKey_ = seed.GetText();
    return true;
}

bool VuLoginHandshake::GenSessionEncryptKey_V2(ByteView u, ByteView p, ByteView seed, uint32_t answerMode,
                                               StreamKey& key) {
    // Both modes start from "user:secret".
    Bytes base = joined({u, p});
    bool ok = false;
    // In derived mode, PBKDF2 takes the base as the password and the seed as the salt, runs 4096
    // rounds and fills the whole stream key. A seed shorter than kSessionSeedSize is refused.
    if (answerMode == kDerivedKeys) {
        if (seed.size() < kSessionSeedSize) {
            log::error("VuLoginHandshake::GenSessionEncryptKey_V2 - Invalid base key length...{}", seed.size());
        } else if (noxa::PBKDF2_HMAC_SHA256(base, seed, kStreamKeyRounds, key) != 0) {
            log::error("VuLoginHandshake::GenSessionEncryptKey_V2 - Error generating derived key...");
        } else {
            ok = true;
        }
    } else if (seed.size() != kSessionSeedSize) {
        log::error("VuLoginHandshake::GenSessionEncryptKey_V2 - SessionSeedSize - {}", seed.size());
    } else if (auto rc4 = noxa::VuRC4::initWithKeyBuf(ByteView(base).first(std::min(base.size(), kStreamKeySize)))) {
        rc4->encryptDataBuf(seed, key);
        ok = true;
    }
    // The base is wiped on every path, whether the key was made or not.
    wipe(base);
    return ok;
}

bool VuLoginHandshake::DecryptAndParseSessionInformation(const std::string& text, ByteView receivingKey) {
    bool present = false;
    const std::string protectedInfo = readString(text, "sessioninfo", present);
    // A missing or empty sessioninfo tag fails stage 1.
    if (protectedInfo.empty()) {
        log::error("VuLoginHandshake::DecryptAndParseSessionInformation - Failed to load from secure string...");
        return false;
    }
    // The session information is decrypted with the receiving key that HandleStage1Response
    // derived just before.
    noxa::VuSecureString info(receivingKey, secureStringCipher());
    if (!info.LoadFromBase64(protectedInfo)) {
        log::error("[VuConnection::ProcessLoginPacket] Decrypt - Salt not found...");
        return false;
    }
    // The values go into session_, capabilities_ and members that GenStage2Request and
    // installSessionKeys read later.
    applySessionInformation(info.GetText());
    return true;
}

void VuLoginHandshake::applySessionInformation(const std::string& info) {
    bool present = false;
    // Each call through this lambda overwrites present, so after a lookup present describes only
    // that tag.
    const auto text = [&](std::string_view tag) { return readString(info, tag, present); };
    const auto number = [&](std::string_view tag, int32_t defaultValue) {
        int32_t value = defaultValue;
        noxa::VuSimpleXML::FindVariableInt(info, tag, value, defaultValue);
        return value;
    };
    // Both flags are checked in turn, so if both are true the Linux value wins; if neither is
    // true, sessionType keeps its earlier value.
    if (text("is_mac") == "true") {
        session_->sessionType = 1;
        log::info("VuLoginHandshake::applySessionInformation - Found MAC session flag");
    }
    if (text("is_linux") == "true") {
        session_->sessionType = 2;
        log::info("VuLoginHandshake::applySessionInformation - Found LINUX session flag");
    }
    const std::string computerName = text("computername");
    // The computer name is replaced only when the tag is present, even if its value is empty.
    if (present) session_->ComputerName.set(computerName);
    session_->ClientSupportsChatPeerXMLMsgs = readBool(info, "supports_chat_peer_xml_msgs");
    SupportsBitmapCache_ = readBool(info, "supports_bitmap_cache");
    session_->ClientSupportsKeyboardMapping = readBool(info, "supports_unicode_keyb_events");
    auto& caps = capabilities_;
    caps.SupportsTrueColor = readBool(info, "supports_true_color");
    const bool imageFlowControl = readBool(info, "supports_image_flow_control");
    if (const auto connection = connection_.lock()) connection->setSupportsImageFlowControl(imageFlowControl);
    AESSupported_ = readBool(info, "aes_supported");
    int32_t keySize = 256;
    // AESKeySize_ changes only when the tag is found; otherwise it keeps its earlier value.
    if (noxa::VuSimpleXML::FindVariableInt(info, "aes_key_size", keySize, 256)) AESKeySize_ = keySize;
    // Passing the member as its own default keeps its current value when the tag is missing.
    noxa::VuSimpleXML::FindVariableBool(info, "aes_hmac_supported", aes_hmac_supported_, aes_hmac_supported_);
    const std::string injectionKey = text("credential_injection_key");
    // A missing tag gives an empty secret. A present tag is base64-decoded, and a decode failure
    // leaves the optional empty.
    caps.passwordManagerSecret =
        present ? noxa::base64Decode(injectionKey, noxa::Base64Padding::Dash) : std::optional<Bytes>(Bytes{});
    // The password manager is offered only for launch flavours 1 and 7, and only when the agent
    // announces credential injection.
    caps.isPasswordManagerSupported =
        (settings_.launchFlavour == 1 || settings_.launchFlavour == 7) &&
        readBool(info, "supports_credential_injection");
    caps.agentSupportsCopyPaste = readBool(info, "supports_extended_clipboard_formats");

    // All permissions are set in one update. Three of them default to their current value, so a
    // missing tag keeps it; each of the others becomes false when its tag is missing.
    session_->permissions.update([&](SessionPermissions& permissions) {
        permissions.DisableShowRemoteCursor = readBool(info, "disable_show_remote_cursor");
        permissions.DisableRestartShutdown = readBool(info, "disable_restart_shutdown");
        permissions.DisablePortForward = readBool(info, "disable_port_forward");
        permissions.DisableFileTranfer = readBool(info, "disable_file_transfer");
        permissions.DisableSystemHealth = readBool(info, "disable_system_info_system_health");
        permissions.DisableSystemInfoDrivers = readBool(info, "disable_system_info_drivers");
        permissions.DisableSystemInfoStartup = readBool(info, "disable_system_info_startup");
        permissions.DisableSystemInfoInteractiveUser = readBool(info, "disable_system_info_interactive_user");
        permissions.DisableSystemInfoEvents = readBool(info, "disable_system_info_events");
        permissions.DisableSystemInfoWindowsUpdates = readBool(info, "disable_system_info_windows_updates");
        permissions.DisableSystemInfoAccess = readBool(info, "disable_system_info", permissions.DisableSystemInfoAccess);
        permissions.DisableSafeRestartReconnect = readBool(info, "disable_safe_restart_reconnect");
        permissions.DisableSafeRestartReconnectWithAutologon =
            readBool(info, "disable_safe_restart_reconnect_with_autologon");
        permissions.DisableSystemShellPowerShell =
            readBool(info, "disable_system_shell_powershell", permissions.DisableSystemShellPowerShell);
        permissions.DisableVoIP = readBool(info, "disable_voip");
        permissions.DisableVideoChat = readBool(info, "disable_video_chat");
        permissions.DisableRemoteAudio = readBool(info, "disable_remote_audio");
        permissions.DisableBlankScreen = readBool(info, "disable_blank_screen", permissions.DisableBlankScreen);
        permissions.DisableMultiMonitorSupport = readBool(info, "disable_multimonitor_support");
    });
    caps.SupportsVoIP = readBool(info, "server_supports_voip");
    caps.SupportsVideoChat = readBool(info, "supports_video_chat");
    caps.SupportsRemoteAudio = readBool(info, "supports_remote_audio");
    caps.MissingAudioCaptureDriver = readBool(info, "remote_audio_missing_black_hole_driver");
    caps.SupportsMonitorPreview = readBool(info, "supports_monitor_preview");
    // The "ass" salt keys the signing of incoming packets and the "vss" salt the signing of
    // outgoing ones. Both depend on serverPasswd_, which GenStage1Request set during the HELLO
    // step.
    applySigningSalt(text("ass"), true);
    applySigningSalt(text("vss"), false);
    // This flag later decides whether GenStage2Request offers the ECDHE key exchange.
    session_->serverSupportsDiffieHellmanKeyExchange = readBool(info, "supports_diffie_hellman_key_exchange");
    session_->serverSupportedDiffieHellmanCurves.set(text("supported_diffie_hellman_curves"));
    agentEncKeyDHKXAgentPK_ = text("agent_enc_key_dhkx_agent_pk");
    // A negative count is no count: the re-keying then keeps the key.
    agentEncKeyDerivRounds_ = uint32_t(std::max(0, number("agent_enc_key_deriv_rounds", 0)));
    viewerEncKeyDHKXAgentPK_ = text("viewer_enc_key_dhkx_agent_pk");
    viewerEncKeyDerivRounds_ = uint32_t(std::max(0, number("viewer_enc_key_deriv_rounds", 0)));
    session_->SupportsRemotePrinting = readBool(info, "supports_remote_printing");
    caps.SupportsEnhancedFileLists = readBool(info, "supports_enhanced_file_lists");
    caps.agentSupportsRegEdit = readBool(info, "supports_reg_edit");
    session_->RemoteSupportsClipboardPacketSplit = readBool(info, "supports_clipboard_packet_split");
    session_->serverSupportsServiceAutoDelayedStart = readBool(info, "supports_service_auto_delayed_start");
    session_->serverHasEncryptedDisk = readBool(info, "server_has_encrypted_disk");
}

void VuLoginHandshake::generateECDHESecretAndDerivedKeys(std::string& capabilities) {
    // Two independent key pairs on secp521r1: one re-keys the local stream key and the other the
    // remote one, each paired with the agent's public key for that direction.
    noxa::NoxaECDHE localECDHE(noxa::NoxaECDHE::kSecp521r1);
    noxa::NoxaECDHE remoteECDHE(noxa::NoxaECDHE::kSecp521r1);
    if (localECDHE.createKey()) {
        // The public key goes into the capabilities even when the derivation below fails, so the
        // agent receives it either way.
        capabilities += "<viewer_enc_key_dhkx_viewer_pk>" + localECDHE.publicKey() + "</viewer_enc_key_dhkx_viewer_pk>";
        // The local key is re-keyed from its stage 1 value, and sessionECDHEKX is set only when
        // this local derivation succeeds.
        if (deriveEncryptionKeyFromSharedSecret(localECDHE, viewerEncKeyDHKXAgentPK_, viewerEncKeyDerivRounds_,
                                                LocalEncryptionKey_)) {
            session_->sessionECDHEKX = true;
        } else {
            log::error("VuLoginHandshake::generateECDHESecretAndDerivedKeys - Failed to derive local encryption key...");
        }
    }
    if (remoteECDHE.createKey()) {
        capabilities += "<agent_enc_key_dhkx_viewer_pk>" + remoteECDHE.publicKey() + "</agent_enc_key_dhkx_viewer_pk>";
        if (!deriveEncryptionKeyFromSharedSecret(remoteECDHE, agentEncKeyDHKXAgentPK_, agentEncKeyDerivRounds_,
                                                 RemoteEncryptionKey_)) {
            // A failure on the remote side is only logged, and the login goes on.
            log::error("VuLoginHandshake::generateECDHESecretAndDerivedKeys - Failed to derive remote encryption key...");
        }
    }
}

// The new key mixes the current key, used as the PBKDF2 password, with the ECDH shared secret,
// used as the salt. The key must already hold its stage 1 value when this is called.
bool VuLoginHandshake::deriveEncryptionKeyFromSharedSecret(noxa::NoxaECDHE& context, const std::string& peerPublicKey,
                                                           uint32_t rounds, StreamKey& key) {
    if (!context.setPeerPublicKey(peerPublicKey)) {
        log::error("VuLoginHandshake::deriveEncryptionKeyFromSharedSecret - Failed to set peer pk...");
        return false;
    }
    if (!context.genSharedSecret()) {
        log::error("VuLoginHandshake::deriveEncryptionKeyFromSharedSecret - Failed to generate shared secret...");
        return false;
    }
    // The old key is read from a copy because PBKDF2 writes its result into the same array.
    StreamKey oldKey = key;
    const bool ok = noxa::PBKDF2_HMAC_SHA256(oldKey, context.secret(), rounds, key) == 0;
    if (!ok) log::error("VuLoginHandshake::deriveEncryptionKeyFromSharedSecret - Failure generating derived key...");
    // The copy is cleansed whether or not the derivation succeeded.
    OPENSSL_cleanse(oldKey.data(), oldKey.size());
    return ok;
}

void VuLoginHandshake::applySigningSalt(const std::string& saltText, bool incoming) {
    const auto connection = connection_.lock();
    // Nothing is installed when the salt text is empty or the connection is gone.
    if (!noxa::hasContent(saltText) || !connection) return;
    Bytes salt;
    uint32_t iterations = 0;
    // The text must be "base64 salt:iterations", as ParseSaltString requires.
    if (!ParseSaltString(saltText, salt, iterations)) {
        log::error("VuLoginHandshake::applySigningSalt - {} - Couldn't parse the string...", incoming ? "Ass" : "Vss");
        return;
    }
    // The signing keys come from the server password itself, never from
    // the derived one.
    if (incoming) {
        // The rounds are the parsed iterations plus kSaltExtraRounds, the same addition that
        // GenChallengeAnswer makes for the derived password.
        connection->packetDecoder().SetHMACKeyFromMasterKey(serverPasswd_, salt, iterations + kSaltExtraRounds, false);
    } else {
        connection->packetEncoder().SetHMACKeyFromMasterKey(serverPasswd_, salt, iterations + kSaltExtraRounds);
    }
}

std::optional<Bytes> VuLoginHandshake::GenStage2Request(const std::string& seed, ByteView userName, ByteView secret,
                                                        ByteView sessionId) {
    // Two keys: the one made from the session id protects the seed, and the one made from the seed
    // itself protects the parameters.
    auto sessionKey = GenKeyDigest_V2(sessionId, userName, secret, answerMode_);
    auto paramsKey = GenKeyDigest_V2(bytesOf(seed), userName, secret, answerMode_);
    // If either digest fails, no request is made, and ProcessStage1Response then stops the login.
    if (!sessionKey || !paramsKey) return std::nullopt;
    const std::string protectedSeed = protectText(*sessionKey, seed);
    wipe(*sessionKey);

    // The capabilities are built as plain XML text and protected as a single block.
    std::string capabilities = "<client_supports_quickdash>true</client_supports_quickdash>";
    if (AESSupported_) {
        // A key size of 256 is always announced, whatever size the agent sent.
        capabilities += "<aes_supported>true</aes_supported><aes_key_size>256</aes_key_size>";
        capabilities += aes_hmac_supported_ ? "<aes_hmac_supported>true</aes_hmac_supported>"
                                            : "<aes_hmac_supported>false</aes_hmac_supported>";
    }
    if (settings_.launchFlavour == 5) {
        capabilities += "<client_supports_chat_peer_xml>true</client_supports_chat_peer_xml>";
    }
    capabilities += "<viewer_version>" + settings_.viewerVersion + "</viewer_version>";
    // An unset request id is sent as an empty element.
    capabilities += "<request_id>" + session_->RequestID.get().value_or("") + "</request_id>";
    capabilities += std::string("<client_supports_bitmap_cache>") + (SupportsBitmapCache_ ? "true" : "false") +
                    "</client_supports_bitmap_cache>";
    capabilities += "<client_supports_extended_clipboard_formats>true</client_supports_extended_clipboard_formats>";
    capabilities += "<client_supports_clipboard_packet_split>true</client_supports_clipboard_packet_split>";
    // The ECDHE exchange happens only when the agent announced it. It re-keys LocalEncryptionKey_
    // and RemoteEncryptionKey_, which stage 1 must already have filled.
    if (session_->serverSupportsDiffieHellmanKeyExchange) {
        capabilities += "<client_supports_diffie_hellman_key_exchange>true</client_supports_diffie_hellman_key_exchange>"
                        "<client_supported_diffie_hellman_curves>secp521r1</client_supported_diffie_hellman_curves>";
        generateECDHESecretAndDerivedKeys(capabilities);
    }
    if (settings_.isQuil) capabilities += "<is_quil_session>true</is_quil_session>";
    // The parameters are protected only after the ECDHE public keys have been appended.
    const std::string protectedParams = protectText(*paramsKey, capabilities);
    wipe(*paramsKey);
    // If either protection fails, its text is empty and no request is made.
    if (protectedSeed.empty() || protectedParams.empty()) return std::nullopt;

    const std::string request = "<SESSION>" + protectedSeed + "</SESSION><PARAMS>" + protectedParams + "</PARAMS>";
    Bytes bytes(request.begin(), request.end());
    bytes.push_back(0);  // the agent reads this request as a C string
    return bytes;
}

bool VuLoginHandshake::ProcessStage2Response(const std::string& text) {
    // Any reply containing "OK" counts as success; anything else stops the login.
    if (!contains(text, "OK")) {
        log::error("VuLoginHandshake::ProcessStage2Response - Authentication Stage 2 - Response Not OK: {}", text);
        return true;
    }
    // The secondary-authentication state is reset for a new session start, including the try count
    // that installSessionKeys checks.
    SecondaryAuthRequired_ = false;
    SessionStartReqExtraParams_.clear();
    SecondaryAuthTryCount_ = 0;
    std::string request = "<START/>";
    for (const auto& [name, element] : SessionStartReqExtraParams_) request += element;
    expectedLoginPacketType_ = PACKET_SESSION_START;
    session_->sessionStartDate.set(now());
    sendOnMainQueue(PACKET_SESSION_START, Bytes(request.begin(), request.end()));
    log::info("VuLoginHandshake::ProcessStage2Response - Response sent...");
    showLoadingText("starting_");
    return false;
}

bool VuLoginHandshake::ProcessSessionStart(const std::string& text) {
    // Elements left from an earlier attempt are wiped before the reply is read.
    wipeSecondaryElements();
    // Stays false unless a secondary-authentication handler decides to send a request.
    DoSecondaryAuth_ = false;
    // The first word found decides; "OK" is looked for first, as the agent
    // expects.
    if (contains(text, "OK")) {
        // OK moves the login on to the ready step.
        sendClientReady();
        return false;
    }
    if (contains(text, "AUTH_REQUIRED")) {
        // This may block on a user prompt; sendSecondaryRequest then sends only if
        // DoSecondaryAuth_ is still set and the login has not been cancelled.
        processAuthRequired(text);
        sendSecondaryRequest();
        return false;
    }
    if (contains(text, "TWOFA_REQUIRED")) {
        processTwoFactorRequired();
        sendSecondaryRequest();
        return false;
    }
    // This and every other failure word below stop the login.
    if (contains(text, "TOO_MANY_RETRIES")) {
        log::info("VuLoginHandshake::ProcessSessionStart - PACKET_SESSION_START - Cancelled - Too Many Retries");
        showLoadingText("too_many_retries_viewer_loading");
        return true;
    }
    if (contains(text, "FAILED")) {
        log::error("VuLoginHandshake::ProcessSessionStart - Start - connection has failed...");
        // The agent's failure marks the login as cancelled, and the viewer is sent the same status
        // as for too many sessions.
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
    // A reply with none of the known words stops the login without any message.
    return true;
}

void VuLoginHandshake::processAuthRequired(const std::string& text) {
    // Marks the login as waiting on the user, so the transport's time-outs are held while the
    // prompt is open.
    if (const auto connection = connection_.lock()) connection->setWaitingForUserInteration(true);
    log::info("VuLoginHandshake::processAuthRequired - User Authentication Required - Received");
    bool present = false;
    const std::string authType = readString(text, "AUTH_TYPE", present);
    SecondaryAuthRequired_ = true;
    // Every AUTH_REQUIRED counts as one try, and installSessionKeys installs keys for an
    // AUTH_REQUIRED only while this count is 0.
    ++SecondaryAuthTryCount_;
    const auto viewer = this->viewer();
    // Type "1" asks for a master password and "2" for a remote account; any other type cancels the
    // login.
    if (authType == "1") {
        showLoadingText("secondary_authentication_required_master_password_");
        DoSecondaryAuth_ = true;
        // A master password the viewer saved, as startSession does after a login, is reused
        // without a prompt; the previous value is wiped first.
        if (auto saved = viewer ? viewer->MasterPasswd() : std::nullopt) {
            wipe(masterPass_);
            masterPass_ = std::move(saved);
        } else if (!awaitPrompt(&LoginViewer::handleMasterPasswordRequired, "Started prompt time date...",
                                "User Authentication Master Password - Cancelled")) {
            // awaitPrompt has set cancelled_, so sendSecondaryRequest sends nothing.
            return;
        }
        // Builds the CRED element from masterPass_, filled either by the saved value or by the
        // prompt answer.
        addMasterPasswordElement();
    } else if (authType == "2") {
        DoSecondaryAuth_ = true;
        // A saved user name means the saved password is fetched as well; viewer cannot be null
        // here, because savedUser came from it.
        if (auto savedUser = viewer ? viewer->RemoteUser() : std::nullopt) {
            wipe(user_);
            wipe(pass_);
            user_ = std::move(savedUser);
            pass_ = viewer->RemotePassword();
        } else if (!awaitPrompt(&LoginViewer::handleRemoteAccountAuthenticationRequired, "Started prompttime date...",
                                "User Authentication Remote Account - Cancelled")) {
            return;
        }
        // Escaped, so that the account's texts cannot end their elements.
        SessionStartReqExtraParams_["CRED"] = "<CRED><USER>" + VuConnection::xmlSimpleEscape(user_.value_or("")) +
                                              "</USER><PASS>" + VuConnection::xmlSimpleEscape(pass_.value_or("")) +
                                              "</PASS></CRED>";
    } else {
        log::error("VuLoginHandshake::processAuthRequired - PACKET_SESSION_START - Cancelled Unknow Auth");
        cancelled_ = true;
        // Nobody is asked anything, so the transport's time-outs apply
        // again: a login left waiting would otherwise be extended forever.
        if (const auto connection = connection_.lock()) connection->setWaitingForUserInteration(false);
        showLoadingText("unknown_authentication_type_viewer_loading");
    }
}

void VuLoginHandshake::processTwoFactorRequired() {
    // Marks the login as waiting on the user, so the transport's time-outs are held while the
    // prompt is open.
    if (const auto connection = connection_.lock()) connection->setWaitingForUserInteration(true);
    DoSecondaryAuth_ = true;
    ++SecondaryAuthTryCount_;
    // A cancelled two-factor prompt ends the login even when a master
    // password would still make a request.
    if (!awaitPrompt(&LoginViewer::handleTFACodeAuthenticationRequired, "Started prompttime date...",
                     "User Authentication Remote Account - Cancelled")) {
        return;
    }
    // The code, and any master password still held, are turned into request elements.
    processSecondaryLogin();
}

void VuLoginHandshake::processSecondaryLogin() {
    // A master password held from an earlier AUTH_REQUIRED is sent again alongside the code; if it
    // cannot be encoded, the login is cancelled.
    if (masterPass_ && !addMasterPasswordElement()) return;
    if (code_) {
        // The new code replaces any earlier TWOFA element, and when there is no code, the element
        // is removed.
        SessionStartReqExtraParams_["TWOFA"] = "<TWOFA>" + VuConnection::xmlSimpleEscape(*code_) + "</TWOFA>";
    } else {
        SessionStartReqExtraParams_.erase("TWOFA");
    }
    // With no element to send, the login is cancelled instead of sending a bare start request.
    if (SessionStartReqExtraParams_.empty()) {
        log::info("VuLoginHandshake::processSecondaryLogin - User Authentication Remote Account - Cancelled");
        cancelled_ = true;
        cancelLogin();
        return;
    }
    DoSecondaryAuth_ = true;
}

bool VuLoginHandshake::addMasterPasswordElement() {
    // The caller must make sure masterPass_ holds a value.
    auto bytes = noxa::encodeText(*masterPass_, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) {
        refuseAnswer();
        return false;
    }
    // Only the uppercase hex SHA-256 of the encoded password is sent, never the password itself.
    // The assignment replaces any CRED element already present.
    SessionStartReqExtraParams_["CRED"] = "<CRED><PASS>" + noxa::sha256UpperHex(*bytes) + "</PASS></CRED>";
    // The encoded copy of the password is wiped once it has been hashed.
    wipe(*bytes);
    return true;
}

// Blocks the calling thread until the prompt is answered, cancelled or closed, or kPromptWaitLimit
// passes. The prompt is shown by a task on the main queue, so calling this from the main queue
// would leave the prompt unshown until the wait times out.
bool VuLoginHandshake::awaitPrompt(void (LoginViewer::*show)(), const char* startedLine, const char* cancelledLine) {
    // The wait is armed before the prompt is queued, so an answer that comes quickly still finds
    // it.
    promptWait_.arm(kPromptWaitLimit);
    // The task holds a shared pointer to this handshake, which therefore must be owned by a
    // std::shared_ptr, and it stays alive until the task has run.
    onMainQueue([self = shared_from_this(), show, startedLine] {
        // Dated before it shows, so that an answer never precedes its date.
        self->promptDateTime_ = now();
        const auto viewer = self->viewer();
        if (viewer) (viewer.get()->*show)();
        log::info("VuLoginHandshake::awaitPrompt - {}", startedLine);
        if (viewer) viewer->HandleLoadingTextChange("secondary_authentication_required_viewer_loading");
    });
    // Confirmed is the only outcome that continues the login; every other outcome marks it as
    // cancelled.
    const auto outcome = promptWait_.wait();
    if (outcome == LoginPromptWait::Outcome::Confirmed) return true;
    log::info("VuLoginHandshake::awaitPrompt - {}", cancelledLine);
    cancelled_ = true;
    // A cancelled prompt has closed the session already, and a closing
    // connection needs no further close.
    if (outcome == LoginPromptWait::Outcome::TimedOut) {
        log::error("VuLoginHandshake::awaitPrompt - The prompt was not answered in time; the session ends");
        cancelLogin();
    }
    return false;
}

void VuLoginHandshake::confirmPrompt(const std::function<void()>& store) {
    // When answer refuses the outcome, the prompt time is left unchanged.
    if (!promptWait_.answer(LoginPromptWait::Outcome::Confirmed, store)) return;
    // The prompt time is counted from the date set just before the prompt was shown; startSession
    // subtracts it from the connection time.
    promptTime_ = millisecondsSince(promptDateTime_);
    log::info("VuLoginHandshake::confirmPrompt - Prompt Time: {}", promptTime_.load());
}

void VuLoginHandshake::HandleMasterPasswordAuthOkClick(std::string password) {
    // The lambda captures by reference and moves the argument into the member, so the wipe that
    // follows clears whatever is left, or the whole answer when it was not taken.
    confirmPrompt([&] {
        wipe(masterPass_);
        masterPass_ = std::move(password);
    });
    wipe(password);
}

void VuLoginHandshake::HandleTFAAuthOkClick(std::string code) {
    // The lambda captures by reference and moves the code into the member; the wipe that follows
    // clears whatever is left, or the whole code when it was not taken.
    confirmPrompt([&] {
        wipe(code_);
        code_ = std::move(code);
    });
    wipe(code);
}

void VuLoginHandshake::HandleRemoteAuthOkClick(std::string user, std::string password) {
    // Both fields are replaced together, and the wipes that follow clear whatever the moves left
    // behind.
    confirmPrompt([&] {
        wipe(user_);
        wipe(pass_);
        user_ = std::move(user);
        pass_ = std::move(password);
    });
    wipe(user);
    wipe(password);
}

void VuLoginHandshake::HandlePromptCancel() {
    // Wakes the waiting handshake with a cancel outcome, and the viewer's disconnect reason is set
    // to a close.
    promptWait_.answer(LoginPromptWait::Outcome::Cancelled);
    if (const auto viewer = this->viewer()) viewer->setDisconnectReason({ConnectionEndedDef::kClose, true, false});
}

// Wakes any waiting prompt when the connection closes, so the handshake thread does not stay
// blocked.
void VuLoginHandshake::connectionClosing() { promptWait_.close(); }

void VuLoginHandshake::cancelLogin() {
    // The cancel runs later on the main queue, through the connection's own cancel handler, and
    // only if the connection still exists.
    platform::MainQueue::shared().async([weak = connection_] {
        if (const auto connection = weak.lock()) connection->HandleRemoteAuthCancelClick();
    });
}

void VuLoginHandshake::refuseAnswer() {
    log::error("VuLoginHandshake::refuseAnswer - The secondary authentication answer holds characters that "
               "Windows-1252 cannot carry; the login is cancelled");
    cancelled_ = true;
    cancelLogin();
}

void VuLoginHandshake::sendSecondaryRequest() {
    // Even when nothing is sent, the pending elements are wiped.
    if (!DoSecondaryAuth_ || cancelled_) {
        wipeSecondaryElements();
        return;
    }
    std::string request = "<START/>";
    for (const auto& [name, element] : SessionStartReqExtraParams_) request += element;
    auto bytes = noxa::encodeText(request, noxa::TextEncoding::WindowsCP1252);
    // The plain request is wiped right after encoding, and the encoded bytes are wiped by
    // sendOnMainQueue once the packet is framed.
    wipe(request);
    wipeSecondaryElements();
    // The flag is cleared before the send, so every send needs a new decision by a handler.
    DoSecondaryAuth_ = false;
    if (!bytes) {
        refuseAnswer();
        return;
    }
    expectedLoginPacketType_ = PACKET_SESSION_START;
    sendOnMainQueue(PACKET_SESSION_START, std::move(*bytes));
}

void VuLoginHandshake::wipeSecondaryElements() {
    for (auto& [name, element] : SessionStartReqExtraParams_) wipe(element);
    SessionStartReqExtraParams_.clear();
}

std::string VuLoginHandshake::GenSessionToken(const std::string& text) {
    // Empty input gives an empty token, and so does a digest failure; sendClientReady then leaves
    // the token out.
    if (!noxa::hasContent(text)) return {};
    // The token is the MD5 hex digest of the session's unique identifier.
    return noxa::md5HexDigest(text).value_or("");
}

void VuLoginHandshake::sendClientReady() {
    std::string request = "<READY/>";
    const auto identifier = session_->SessionUniqueIdentifier.get();
    if (identifier && noxa::hasContent(*identifier)) {
        const std::string token = GenSessionToken(*identifier);
        if (noxa::hasContent(token)) request += "<SESSION_TOKEN>" + token + "</SESSION_TOKEN>";
    }
    // The expected type is set before the send is queued, so a quick reply is not rejected as
    // unexpected.
    expectedLoginPacketType_ = CLIENT_READY;
    platform::MainQueue::shared().async(
        [weak = connection_, session = session_, data = Bytes(request.begin(), request.end())] {
            // The ready timer starts on the main queue just before framing, so the time spent in
            // the queue is not counted.
            session->clientReadyStartDate.set(now());
            if (const auto connection = weak.lock()) connection->packetEncoder().addBufferDirect(CLIENT_READY, data);
        });
    // Marks the connection as waiting on user interaction while the ready reply is awaited.
    if (const auto connection = connection_.lock()) connection->setWaitingForUserInteration(true);
}

bool VuLoginHandshake::ProcessReadyPacket(const std::string& text) {
    if (contains(text, "OK")) {
        startSession();
        return false;
    }
    if (contains(text, "START_DECLINED_BY_USER")) {
        log::info("VuLoginHandshake::ProcessReadyPacket - Remote user rejected session...");
        if (const auto viewer = this->viewer()) viewer->HandleSessionDeclinedByUser();
        return true;
    }
    // The date of the first WAITING is kept across repeats, so the waiting time counts from the
    // first one, and each WAITING is answered with an acknowledgement.
    if (contains(text, "WAITING")) {
        if (!waitingforuserDateTime_) waitingforuserDateTime_ = now();
        if (const auto connection = connection_.lock()) connection->setWaitingForUserInteration(true);
        log::info("VuLoginHandshake::ProcessReadyPacket - Received waiting...");
        showLoadingText("waiting_for_remote_user_authorization_");
        sendOnMainQueue(WAITING_ACK, Bytes(kWaitingAck.begin(), kWaitingAck.end()));
        return false;
    }
    if (contains(text, "UNABLE_TO_ALERT_USER")) {
        log::info("VuLoginHandshake::ProcessReadyPacket - Ready - Unable to alert user...");
        if (const auto viewer = this->viewer()) viewer->HandleUnableToAlertUser();
        return true;
    }
    // Any other reply is logged, marks the login as cancelled and stops it.
    log::error("VuLoginHandshake::ProcessReadyPacket - Ready - Cancelled: {}", text);
    cancelled_ = true;
    return true;
}

std::string VuLoginHandshake::applicationTitle(int64_t launchFlavour, const std::string& version) {
    // Flavours 0, 3 and 6 share one title, 5 and 7 each have their own, and every other flavour
    // gets the default title.
    switch (launchFlavour) {
        case 0:
        case 3:
        case 6:
            return "farlink-viewer Mac for Hubfold - v." + version;
        case 5:
            return "farlink-viewer - v." + version;
        case 7:
            return "Jessa Wexo Viewer - v." + version;
        default:
            return "farlink-viewer Mac - v." + version;
    }
}

std::string VuLoginHandshake::versionText(const std::string& viewerVersion, int64_t remotePlatform,
                                          const std::string& agentVersion) {
    static constexpr std::array<const char*, 3> kSystemNames{"WIN", "MAC", "LINUX"};
    // Platform 0, 1 or 2 names the agent's system; any other value gives an empty name. So
    // platform 1 with viewer version V and agent version A gives "VIEWER MAC v.V | AGENT_MAC v.
    // A".
    const char* system = remotePlatform >= 0 && remotePlatform < int64_t(kSystemNames.size())
                             ? kSystemNames[size_t(remotePlatform)]
                             : "";
    return fmt::format("VIEWER MAC v.{} | AGENT_{} v. {}", viewerVersion, system, agentVersion);
}

void VuLoginHandshake::startSession() {
    // The waiting time runs from the first WAITING until now.
    if (waitingforuserDateTime_) waitingforuserTime_ = millisecondsSince(waitingforuserDateTime_);
    session_->clientReadyTime = millisecondsSince(session_->clientReadyStartDate);
    const auto connection = connection_.lock();
    // The first-image timer starts here, before the cancel check.
    if (connection) connection->setFirstImageDateTime(now());
    log::info("VuLoginHandshake::startSession - Valid response received...");
    const auto viewer = this->viewer();
    // A cancelled login keeps its end reason and stays in the login state.
    if (cancelled_ || !connection || !viewer) return;
    // From here on, a later end of the connection is reported as connection lost.
    viewer->setDisconnectReason({ConnectionEndedDef::kConnectionLost, false, false});
    showLoadingText("login_ok");
    viewer->setConnectedBefore(true);
    // The connection enters its session state only after the login has succeeded.
    connection->setConnectionState(VuConnection::kSessionState);

    // The keep-alive is handed to the connection before it starts.
    const auto keepAlive = KeepAliveThread::create();
    connection->setKeepAlive(keepAlive);
    keepAlive->StartKeepAlive(settings_.launchFlavour, connection);
    viewer->ClearConnectionRTTValues();

    auto events = connection->sessionEvents();
    // The event dispatcher is made only when the connection has none, and it is started unless the
    // launch flavour is kEndUserFlavour.
    if (!events) {
        events = viewer->makeSessionEventsDispatcher(session_->Username.get().value_or(""),
                                                     session_->RequestID.get().value_or(""),
                                                     session_->LoginKey.get().value_or(""));
        connection->setSessionEventsDispatcher(events);
        log::info("VuLoginHandshake::startSession - Initalized Session Event Recorder...");
        if (events && settings_.launchFlavour != kEndUserFlavour) events->start();
    }
    viewer->HandleConnectionEstablished();

    // Kept for a reconnection's login; the two-factor code never is.
    if (masterPass_) {
        // Only one kind of answer is saved: the master password when one is held, and the remote
        // account otherwise.
        viewer->SaveMasterPasswd(masterPass_);
    } else {
        viewer->SaveRemoteCredentials(user_, pass_);
    }
    // All answers are wiped once saved, so no secret outlives the login.
    for (auto* answer : {&masterPass_, &user_, &pass_, &code_}) wipe(*answer);
    addEvent(events.get(), kEventSessionStart, "", 0);

    // The total time is taken from the viewer's connection start.
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now() - viewer->ConnectionStartTime()).count();
    if (waitingforuserTime_ <= kNegligibleWaitMs) waitingforuserTime_ = 0;
    // The prompt and waiting times are subtracted. For example, 9000 ms elapsed minus 4000 ms of
    // prompt and 3000 ms of waiting gives 2000 ms; a waiting time no longer than kNegligibleWaitMs
    // counts as 0, and a negative result falls back to kFallbackConnectionTimeMs.
    int64_t netTime = elapsed - promptTime_ - waitingforuserTime_;
    if (netTime < 0) netTime = kFallbackConnectionTimeMs;
    // The stored value is narrowed to 32 bits.
    connectionTime_ = int32_t(netTime);
    session_->connectionTime = netTime;
    log::info("VuLoginHandshake::startSession - Connecting Time: {} and PromptTime:{}", connectionTime_,
              promptTime_.load());
    // This must follow the assignment of connectionTime_, which it reports.
    SendConnectionEventsInfo(events.get(), *connection);

    addEvent(events.get(), kEventViewerVersion,
             versionText(settings_.viewerVersion, session_->sessionType, session_->ServerVersion.get().value_or("")),
             0);
    addEvent(events.get(), kEventApplicationTitle, applicationTitle(settings_.launchFlavour, settings_.viewerVersion),
             0);
    const std::string monitors = connection->GetLocalMonitorsInfoXML();
    if (noxa::hasContent(monitors)) addEvent(events.get(), kEventLocalMonitors, monitors, 0);

    const bool blockable = session_->permissions.get().DisableClientPermissions;
    // The permission value is sent as "true" or "false" in a hidden chat message; a failure is
    // only logged.
    if (!connection->SendChatMessage(kChatHiddenMessage,
                                     fmt::format("<ALLOW_USER_TO_BLOCK_FEATURES>{}</ALLOW_USER_TO_BLOCK_FEATURES>",
                                                 blockable ? "true" : "false"),
                                     "")) {
        log::error("VuLoginHandshake::startSession - Failed to send the feature-blocking permission");
    }
    viewer->AddSessionToActiveSessions();
    // The audio restart callback is optional and runs only when it is set.
    if (settings_.restartRemoteAudio) settings_.restartRemoteAudio(connection);
    // The default tunnel settings apply when no tunnel rules were given.
    connection->enableTcpTunel(settings_.tunnelRules ? *settings_.tunnelRules
                                                     : NoxaTunelSettingsManager::defaultObject());
    // Clearing the flag lets the transport's time-outs apply again now that the session is
    // running.
    connection->setWaitingForUserInteration(false);
}

void VuLoginHandshake::SendConnectionEventsInfo(SessionEventSink* events, VuConnection& connection) {
    ServerSessionData& s = *session_;
    const int32_t promptTime = promptTime_;
    // These subtractions change the stored step times, so that those times exclude the time spent
    // waiting on users.
    if (promptTime > 0) s.sessionStartTime -= promptTime;
    if (waitingforuserTime_ > 0) s.clientReadyTime -= waitingforuserTime_;
    // The two rows that depend on the gateway are skipped for peer-to-peer connections.
    const bool throughGateway = !connection.isPeer2Peer();
    const struct {
        uint32_t event;
        int64_t value;
        bool reported;
    } rows[] = {
        {4701, s.queryTime, true},
        {4702, s.tcpConnectionTime, throughGateway},
        {4703, s.connectionToAgentTime, throughGateway},
        {4700, s.ServerByIdWebQueryTime, true},
        {4704, s.helloTime, true},
        {4705, s.stage1Time, true},
        {4706, s.stage2Time, true},
        {4707, s.sessionStartTime, true},
        {804, promptTime, true},
        {805, waitingforuserTime_, true},
        {4708, s.clientReadyTime, true},
    };
    for (const auto& row : rows) {
        if (row.reported) addEvent(events, row.event, "", row.value);
    }
    // The connection-time event carries the path, the cipher name and the total connection time.
    if (const auto candidate = connection.GetCurrentConnectionData()) {
        const char* path =
            candidate->connectionType == RemoteConnectionData::kDirectPeer ? "P2P TCP" : "GW TCP <-> TCP";
        addEvent(events, kEventConnectionTime,
                 fmt::format("{} | {}", path, noxa::NoxaNetworkUtils::cipherString(int(sessionCipher_))),
                 connectionTime_);
    }
    constexpr std::string_view kPrefix = "VuLoginHandshake::SendConnectionEventsInfo - ";
    log::info("{}QueryTime - {} ms", kPrefix, s.queryTime.load());
    log::info("{}TCP Connection Time - {} ms", kPrefix, s.tcpConnectionTime.load());
    log::info("{}WebQueryTime - {} ms", kPrefix, s.ServerByIdWebQueryTime.load());
    log::info("{}AgentTime - {} ms", kPrefix, s.connectionToAgentTime.load());
    log::info("{}Hello - {} ms", kPrefix, s.helloTime.load());
    log::info("{}Stage1 - {} ms", kPrefix, s.stage1Time.load());
    log::info("{}Stage2 - {} ms", kPrefix, s.stage2Time.load());
    log::info("{}SessionStart - {} ms", kPrefix, s.sessionStartTime.load());
    log::info("{}WaitingForUser - {} ms", kPrefix, waitingforuserTime_);
    log::info("{}ClientReady - {} ms", kPrefix, s.clientReadyTime.load());
    log::info("{}TotalConnectionTime - {} ms", kPrefix, connectionTime_);
    // The waiting date is cleared, so a later login measures its own waiting.
    waitingforuserDateTime_.reset();
}

std::string VuLoginHandshake::GenStage1Request(const std::string& challenge, const std::string& userName,
                                               const std::string& password, const std::string& salt,
                                               const std::string& sessionMode, uint32_t challengeVersion) {
    // The previous derived and server passwords are wiped before the new ones are set.
    if (derivedPasswd_) wipe(*derivedPasswd_);
    derivedPasswd_.reset();
    wipe(serverPasswd_);
    serverPasswd_.assign(password.begin(), password.end());

    // GenChallengeAnswer writes answerMode_ and derivedPasswd_ through its reference parameters.
    const auto answer = GenChallengeAnswer(bytesOf(challenge), bytesOf(userName), serverPasswd_, challengeVersion,
                                           answerMode_, salt, derivedPasswd_);

    std::string sessionRequest;
    // Each known mode name maps to its own MODE element; any other name, empty included, asks for
    // a remote desktop session with the initial image width, height and format.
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
    // The session request is protected with a key made from the challenge. If that digest fails,
    // SESSION_REQ is sent empty.
    if (auto key = GenKeyDigest_V2(bytesOf(challenge), bytesOf(userName), secret(), answerMode_)) {
        protectedRequest = protectText(*key, sessionRequest);
        wipe(*key);
    }
    // The answer mode is sent along with the answer, so the agent knows which kind of key was
    // used.
    return "<ANSWER>" + answer + "</ANSWER><ANSWER_MODE>" + std::to_string(answerMode_) + "</ANSWER_MODE><SESSION_REQ>" +
           protectedRequest + "</SESSION_REQ>";
}

std::string VuLoginHandshake::GenChallengeAnswer(ByteView challenge, ByteView userName, ByteView password,
                                                 uint32_t challengeVersion, uint32_t& answerMode, std::string_view salt,
                                                 std::optional<Bytes>& derived) {
    std::string hex;
    // Version 1 answers with an HMAC-SHA256 of the challenge, keyed with "user:secret".
    if (challengeVersion == 1) {
        ByteView secret = password;
        // If the salt cannot be parsed or PBKDF2 fails, the plain password stays the secret and
        // the answer mode stays unchanged.
        if (noxa::hasContent(salt)) {
            Bytes saltBytes;
            uint32_t iterations = 0;
            if (ParseSaltString(salt, saltBytes, iterations)) {
                Bytes key(kDerivedPasswdSize);
                // The rounds are the parsed iterations plus kSaltExtraRounds, the same addition
                // that applySigningSalt makes.
                if (noxa::PBKDF2_HMAC_SHA256(password, saltBytes, iterations + kSaltExtraRounds, key) == 0) {
                    derived = std::move(key);
                    secret = *derived;
                    answerMode = kDerivedKeys;
                } else {
                    log::error("VuLoginHandshake::GenChallengeAnswer - Error generating derived key...");
                }
            } else {
                log::error("VuLoginHandshake::GenChallengeAnswer - Unable to parse salt...");
            }
        }
        Bytes key = joined({userName, secret});
        hex = noxa::HMac_Sh256::HMAC_SHA256(challenge, key);
        wipe(key);
    } else {
        // The legacy answer is the MD5 hex digest of "challenge:user:password".
        Bytes text = joined({challenge, userName, password});
        hex = noxa::VuMD5::md5HexDigestData(text);
        wipe(text);
    }
    // The hex text itself, not the raw digest, is base64-encoded with Dash padding.
    return noxa::base64Encode(bytesOf(hex), noxa::Base64Padding::Dash);
}

// Accepts "S:5000", where S is the base64 salt and 5000 the iteration count. No colon, or more
// than one, fails, and so does a salt that decodes to nothing.
bool VuLoginHandshake::ParseSaltString(std::string_view text, Bytes& salt, uint32_t& iterations) {
    if (!noxa::hasContent(text)) return false;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return false;
    auto decoded = noxa::base64Decode(text.substr(0, colon), noxa::Base64Padding::Dash);
    if (!decoded || decoded->empty()) {
        log::error("VuLoginHandshake::ParseSaltString - Malformed salt iterations...");
        return false;
    }
    const auto count = text.substr(colon + 1);
    uint32_t value = 0;
    // If the count cannot be parsed, or is out of range, value stays 0 and the text is refused.
    // Digits followed by other text parse as the digits, so "5000x" gives 5000.
    std::from_chars(count.data(), count.data() + count.size(), value);
    if (value == 0) return false;
    // The outputs are written only on success.
    salt = std::move(*decoded);
    iterations = value;
    return true;
}

// Derived mode runs PBKDF2 on "u:p" followed by a zero byte, with c as the salt and 1024 rounds,
// giving 256 bytes. Legacy mode uses the 32-character MD5 hex text of "c:u:p" as the key bytes.
std::optional<Bytes> VuLoginHandshake::GenKeyDigest_V2(ByteView c, ByteView u, ByteView p, uint32_t answerMode) {
    if (answerMode == kDerivedKeys) {
        Bytes password = joined({u, p});
        // The trailing zero is part of the PBKDF2 password, so the key differs from one made from
        // "u:p" alone.
        password.push_back(0);
        Bytes key(kDerivedKeySize);
        const bool ok = noxa::PBKDF2_HMAC_SHA256(password, c, kKeyDigestRounds, key) == 0;
        wipe(password);
        if (!ok) return std::nullopt;
        return key;
    }
    Bytes text = joined({c, u, p});
    const std::string hex = noxa::VuMD5::md5HexDigestData(text);
    wipe(text);
    if (hex.empty()) return std::nullopt;
    return Bytes(hex.begin(), hex.end());
}

ByteView VuLoginHandshake::secret() const {
    // The view points into a member, so resetting or wiping derivedPasswd_ or serverPasswd_ makes
    // it dangle.
    return derivedPasswd_ ? ByteView(*derivedPasswd_) : ByteView(serverPasswd_);
}

int VuLoginHandshake::secureStringCipher() const {
    // Answer modes from kDerivedKeys upward select AES, and lower modes select RC4.
    return answerMode_ >= kDerivedKeys ? noxa::VuSecureString::kCipherAES : noxa::VuSecureString::kCipherRC4;
}

std::string VuLoginHandshake::protectText(ByteView key, const std::string& text) const {
    noxa::VuSecureString secure(key, secureStringCipher());
    // Failure gives an empty string, which callers check; the answer mode is passed along to
    // SaveToString.
    if (!secure.SaveToString(text, int(answerMode_))) return {};
    return secure.GetSecureTextBase64();
}

void VuLoginHandshake::onMainQueue(std::function<void()> task) { platform::MainQueue::shared().async(std::move(task)); }

void VuLoginHandshake::onViewer(std::function<void(LoginViewer&)> task) {
    onMainQueue([weak = viewer_, task = std::move(task)] {
        // The viewer is held weakly, so the task is dropped if the viewer is gone by the time it
        // runs.
        if (const auto viewer = weak.lock()) task(*viewer);
    });
}

void VuLoginHandshake::showLoadingText(std::string key) {
    // The loading-text key is moved into the task and passed to the viewer on the main queue.
    onViewer([key = std::move(key)](LoginViewer& viewer) { viewer.HandleLoadingTextChange(key); });
}

void VuLoginHandshake::sendOnMainQueue(uint32_t type, Bytes data) {
    // Login requests may carry answers to prompts: wiped once framed.
    platform::MainQueue::shared().async([weak = connection_, type, data = std::move(data)]() mutable {
        // The packet is dropped if the connection is gone, but the data is wiped either way.
        if (const auto connection = weak.lock()) connection->packetEncoder().addBufferDirect(type, data);
        wipe(data);
    });
}

void VuLoginHandshake::stopLogin() {
    const auto connection = connection_.lock();
    if (!connection) return;
    // With a gateway link, the failure is handed to the gateway; without one, the socket is
    // disconnected later on the main queue.
    if (const auto gateway = connection->gatewayLink()) {
        gateway->handleConnectionFailed();
        return;
    }
    platform::MainQueue::shared().async([weak = connection_] {
        if (const auto connection = weak.lock()) connection->Socket()->disconnect();
    });
}

}  // namespace viewer
