#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/transport/LoginHandler.h"

namespace viewer {

class VuConnection;

// The viewer's side of the login handshake with the remote agent: "<HELLO/>",
// the challenge answer (stage 1), the seed and capability exchange (stage 2)
// and the session start. Every step is one request of the viewer and one
// answer of the agent; the handshake knows which answer it awaits and drops
// any other login packet.
//
// Threads: answers arrive one at a time on the receiving thread (the
// session-start answer on a background queue); requests after "<HELLO/>" are
// sent from the main queue. The login fields are used by one step at a time.
class VuLoginHandshake : public LoginHandler, public std::enable_shared_from_this<VuLoginHandshake> {
public:
    static constexpr uint32_t AUTH_HELLO = 0x80000001;
    static constexpr uint32_t AUTH_STAGE1 = 0x80000002;
    static constexpr uint32_t AUTH_STAGE2 = 0x80000003;
    static constexpr uint32_t PACKET_SESSION_START = 0x80000004;
    static constexpr uint32_t CLIENT_READY = 0x80000011;
    static constexpr uint32_t WAITING_ACK = 0x80000012;
    static constexpr uint32_t kChatNicknamePacket = 99;

    // The answer modes: keys from the plain password, or from the password
    // derived with the agent's salt.
    static constexpr uint32_t kLegacyKeys = 0;
    static constexpr uint32_t kDerivedKeys = 2;
    // Rounds added to the agent's iteration count of a password salt.
    static constexpr uint32_t kSaltExtraRounds = 20000;
    static constexpr int32_t kInitialImgW = 1900;
    static constexpr int32_t kInitialImgH = 1080;
    static constexpr int32_t kInitialImgFmt = 0;

    // What the handshake reaches outside the connection.
    struct Peers {
        // A stopped login: the transport tries its next candidate or ends the
        // connection. Empty: the socket is disconnected on the main queue.
        std::function<void()> loginStopped;
        // The remote user's nickname (packet 99), whenever it comes.
        std::function<void(uint32_t type, noxa::ByteView data)> chatPacket;
    };

    // `userName` is the shared login user name of the configuration.
    VuLoginHandshake(std::weak_ptr<VuConnection> connection, std::shared_ptr<ServerSessionData> session,
                     std::string userName, Peers peers);
    ~VuLoginHandshake() override;
    VuLoginHandshake(const VuLoginHandshake&) = delete;
    VuLoginHandshake& operator=(const VuLoginHandshake&) = delete;

    // Opens the handshake on the calling thread.
    void sendHello();

    void installSessionKeys(noxa::ByteView answer) override;
    void ProcessLoginPacket(uint32_t type, noxa::ByteView data) override;

    // The step handlers answer true when the login must stop.
    bool ProcessHELLOPacket(const std::string& text);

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

    uint32_t answerMode() const { return answerMode_; }
    uint32_t ExpectedLoginPacketType() const { return expectedLoginPacketType_; }

private:
    // Sends a request from the main queue, framed at once.
    void sendOnMainQueue(uint32_t type, noxa::Bytes data);
    void stopLogin();
    // The protected form of `text` under `key`, as base64; "" on failure.
    std::string protectText(noxa::ByteView key, const std::string& text) const;

    const std::weak_ptr<VuConnection> connection_;
    const std::shared_ptr<ServerSessionData> session_;
    const std::string userName_;
    const Peers peers_;

    uint32_t expectedLoginPacketType_ = AUTH_HELLO;
    uint32_t answerMode_ = kLegacyKeys;
    bool secondaryLogin_ = false;
    noxa::Bytes serverPasswd_;
    std::optional<noxa::Bytes> derivedPasswd_;
};

}  // namespace viewer
