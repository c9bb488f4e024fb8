#include "viewer/transport/VuLoginHandshake.h"

#include <openssl/crypto.h>

#include <array>
#include <charconv>
#include <chrono>

#include "noxautils/logger/Log.h"
#include "noxautils/security/Digest.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/PBKDF2_HMAC_SHA256.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/transport/VuConnection.h"

namespace viewer {

namespace log = noxa::log;
using noxa::ByteView;
using noxa::Bytes;

namespace {

constexpr size_t kDerivedPasswdSize = 32;
constexpr size_t kDerivedKeySize = 256;
constexpr uint32_t kKeyDigestRounds = 1024;

ByteView bytesOf(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

// The parts joined with ":" between them.
Bytes joined(std::initializer_list<ByteView> parts) {
    Bytes result;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) result.push_back(':');
        first = false;
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

void wipe(Bytes& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

platform::WallTime now() { return platform::Clock::shared()->wallNow(); }

// Whole milliseconds since a step's start date (0 when it has none).
int32_t millisecondsSince(const ServerSessionData::Date& start) {
    const auto date = start.get();
    if (!date) return 0;
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now() - *date).count());
}

std::string readString(const std::string& text, std::string_view tag, bool& present) {
    std::string value;
    present = noxa::VuSimpleXML::FindVariableString(text, tag, value, "", false);
    return value;
}

}  // namespace

VuLoginHandshake::VuLoginHandshake(std::weak_ptr<VuConnection> connection, std::shared_ptr<ServerSessionData> session,
                                   std::string userName, Peers peers)
    : connection_(std::move(connection)),
      session_(std::move(session)),
      userName_(std::move(userName)),
      peers_(std::move(peers)) {}

VuLoginHandshake::~VuLoginHandshake() {
    wipe(serverPasswd_);
    if (derivedPasswd_) wipe(*derivedPasswd_);
}

void VuLoginHandshake::sendHello() {
    secondaryLogin_ = false;
    session_->connectionToAgentTime = millisecondsSince(session_->connectionToAgentStartDate);
    session_->helloStartDate.set(now());
    if (const auto connection = connection_.lock()) {
        connection->packetEncoder().addBufferDirect(AUTH_HELLO, bytesOf("<HELLO/>"));
    }
}

void VuLoginHandshake::installSessionKeys(ByteView) {}

void VuLoginHandshake::ProcessLoginPacket(uint32_t type, ByteView data) {
    const std::string text(data.begin(), data.end());
    if (type == kChatNicknamePacket && peers_.chatPacket) peers_.chatPacket(type, data);
    if (type != expectedLoginPacketType_) {
        log::error("LOGIN - Received unexpected packet type...");
        log::error("PacketType -> {}", type);
        return;
    }
    bool stop = false;
    switch (type) {
        case AUTH_HELLO:
            session_->helloTime = millisecondsSince(session_->helloStartDate);
            stop = ProcessHELLOPacket(text);
            break;
        case AUTH_STAGE1:
            session_->stage1Time = millisecondsSince(session_->stage1StartDate);
            break;
        default:
            break;
    }
    if (stop) stopLogin();
}

bool VuLoginHandshake::ProcessHELLOPacket(const std::string& text) {
    if (!noxa::hasContent(text)) {
        log::error("VuLoginHandshake::ProcessHELLOPacket - Error - Empty response...");
        return true;
    }
    answerMode_ = kLegacyKeys;
    bool hello = false, sid = false, challengePresent = false, versionPresent = false, saltPresent = false;
    readString(text, "hello", hello);
    const std::string challenge = readString(text, "challenge", challengePresent);
    readString(text, "sid", sid);
    if (!hello || !challengePresent || !sid) {
        log::error("VuLoginHandshake::ProcessHELLOPacket - Invalid data... data not found...");
        return true;
    }
    const uint32_t challengeVersion = readString(text, "rfv", versionPresent) == "1" ? 1 : 0;
    const std::string salt = readString(text, "salt", saltPresent);

    auto request = GenStage1Request(challenge, userName_, session_->GetServerPasswd(), salt, "", challengeVersion);
    auto bytes = noxa::encodeText(request, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) {
        log::error("VuLoginHandshake::ProcessHELLOPacket - Error: Failed to encode the request");
        return true;
    }
    expectedLoginPacketType_ = AUTH_STAGE1;
    session_->stage1StartDate.set(now());
    sendOnMainQueue(AUTH_STAGE1, std::move(*bytes));
    return false;
}

std::string VuLoginHandshake::GenStage1Request(const std::string& challenge, const std::string& userName,
                                               const std::string& password, const std::string& salt,
                                               const std::string& sessionMode, uint32_t challengeVersion) {
    if (derivedPasswd_) wipe(*derivedPasswd_);
    derivedPasswd_.reset();
    wipe(serverPasswd_);
    serverPasswd_.assign(password.begin(), password.end());

    const auto answer = GenChallengeAnswer(bytesOf(challenge), bytesOf(userName), serverPasswd_, challengeVersion,
                                           answerMode_, salt, derivedPasswd_);

    std::string sessionRequest;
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

    const ByteView secret = derivedPasswd_ ? ByteView(*derivedPasswd_) : ByteView(serverPasswd_);
    std::string protectedRequest;
    if (auto key = GenKeyDigest_V2(bytesOf(challenge), bytesOf(userName), secret, answerMode_)) {
        protectedRequest = protectText(*key, sessionRequest);
        wipe(*key);
    }
    return "<ANSWER>" + answer + "</ANSWER><ANSWER_MODE>" + std::to_string(answerMode_) + "</ANSWER_MODE><SESSION_REQ>" +
           protectedRequest + "</SESSION_REQ>";
}

std::string VuLoginHandshake::GenChallengeAnswer(ByteView challenge, ByteView userName, ByteView password,
                                                 uint32_t challengeVersion, uint32_t& answerMode, std::string_view salt,
                                                 std::optional<Bytes>& derived) {
    std::string hex;
    if (challengeVersion == 1) {
        ByteView secret = password;
        if (noxa::hasContent(salt)) {
            Bytes saltBytes;
            uint32_t iterations = 0;
            if (ParseSaltString(salt, saltBytes, iterations)) {
                Bytes key(kDerivedPasswdSize);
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
        Bytes text = joined({challenge, userName, password});
        hex = noxa::VuMD5::md5HexDigestData(text);
        wipe(text);
    }
    return noxa::base64Encode(bytesOf(hex), noxa::Base64Padding::Dash);
}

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
    std::from_chars(count.data(), count.data() + count.size(), value);
    if (value == 0) return false;
    salt = std::move(*decoded);
    iterations = value;
    return true;
}

std::optional<Bytes> VuLoginHandshake::GenKeyDigest_V2(ByteView c, ByteView u, ByteView p, uint32_t answerMode) {
    if (answerMode == kDerivedKeys) {
        Bytes password = joined({u, p});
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

std::string VuLoginHandshake::protectText(ByteView key, const std::string& text) const {
    noxa::VuSecureString secure(key, answerMode_ >= kDerivedKeys ? noxa::VuSecureString::kCipherAES
                                                                  : noxa::VuSecureString::kCipherRC4);
    if (!secure.SaveToString(text, int(answerMode_))) return {};
    return secure.GetSecureTextBase64();
}

void VuLoginHandshake::sendOnMainQueue(uint32_t type, Bytes data) {
    platform::MainQueue::shared().async([weak = connection_, type, data = std::move(data)] {
        if (const auto connection = weak.lock()) connection->packetEncoder().addBufferDirect(type, data);
    });
}

void VuLoginHandshake::stopLogin() {
    if (peers_.loginStopped) {
        peers_.loginStopped();
        return;
    }
    platform::MainQueue::shared().async([weak = connection_] {
        if (const auto connection = weak.lock()) connection->Socket()->disconnect();
    });
}

}  // namespace viewer
