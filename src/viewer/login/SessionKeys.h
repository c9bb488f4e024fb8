#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "noxautils/security/NoxaECDHE.h"

namespace viewer {

// The computations of the login handshake that keep no state: the challenge
// answer, the keys of the handshake's protected texts, the stream keys of
// both directions, their re-keying by key agreement, the password salts and
// the choice of the stream cipher. Every key is wiped by its owner; the
// intermediate buffers here are wiped before they are let go of.
//
// U is the shared login user name, P the secret (the server password, or
// the password derived from the agent's salt), C the challenge, the session
// id or a seed, each as the bytes of its text.
//
// Threads: all functions are free of shared state and may run anywhere.
struct SessionKeys {
    // The answer modes: keys from the plain password, or from the password
    // derived with the agent's salt.
    static constexpr uint32_t kLegacyKeys = 0;
    static constexpr uint32_t kDerivedKeys = 2;
    // Rounds added to the agent's iteration count of a password salt.
    static constexpr uint32_t kSaltExtraRounds = 20000;
    // The most PBKDF2 rounds a count from the agent may ask for. The counts
    // arrive before the agent has proved anything, and each derivation
    // holds the login; a few million rounds is well above what a password
    // hash needs and still finishes within a second or two.
    static constexpr uint32_t kMaxPeerRounds = 4'000'000;
    // Bytes of the password derived from a salt.
    static constexpr size_t kDerivedPasswdSize = 32;
    // Characters of each session seed, and bytes of each stream key.
    static constexpr size_t kSessionSeedSize = 256;
    static constexpr size_t kStreamKeySize = 256;
    // Stream ciphers of the frame codec.
    static constexpr uint32_t kCipherAES128 = 1;
    static constexpr uint32_t kCipherAES192 = 2;
    static constexpr uint32_t kCipherAES256 = 3;
    static constexpr uint32_t kCipherRC4 = 4;
    using StreamKey = std::array<uint8_t, kStreamKeySize>;

    // A password salt "base64:iterations": `Parsed`, with its bytes and
    // count, when it has exactly one colon, a non-empty salt and a count
    // other than 0 whose rounds (with `kSaltExtraRounds`, counted in 64
    // bits) stay within `kMaxPeerRounds`; `TooManyRounds` for a count above
    // that, which must end the login rather than be ignored; `Malformed`
    // otherwise.
    enum class SaltReading { Parsed, Malformed, TooManyRounds };
    static SaltReading ReadSaltString(std::string_view text, noxa::Bytes& salt, uint32_t& iterations);
    // Whether `ReadSaltString` gives `Parsed`.
    static bool ParseSaltString(std::string_view text, noxa::Bytes& salt, uint32_t& iterations);
    // The PBKDF2 rounds of a parsed salt's count.
    static uint32_t saltRounds(uint32_t iterations);

    struct ChallengeAnswer {
        // The answer text of the stage-1 request.
        std::string answer;
        // `kDerivedKeys` when the salt gave the secret, else `kLegacyKeys`.
        uint32_t answerMode = kLegacyKeys;
        // The 32-byte password derived from the salt, when one parsed.
        std::optional<noxa::Bytes> derivedPasswd;
        // The salt asks for more rounds than `kMaxPeerRounds`: nothing was
        // derived and the answer is empty; the login must end.
        bool tooManyRounds = false;
    };
    // The challenge answer: version 1 the HMAC-SHA256 of the challenge
    // under "U:secret" (the secret derived from the salt when one parses),
    // version 0 the MD5 of "challenge:U:password"; both as upper-case hex,
    // then base64 in the dash form.
    static ChallengeAnswer GenChallengeAnswer(noxa::ByteView challenge, noxa::ByteView userName,
                                              noxa::ByteView password, uint32_t challengeVersion,
                                              std::string_view salt);

    // The key of the handshake's protected texts: mode 0 the 32 hex
    // characters of the MD5 of "C:U:P" up to its first zero byte, mode 2 a
    // 256-byte PBKDF2 of "U:P" and a zero byte, salted with C. Nothing when
    // a digest fails.
    static std::optional<noxa::Bytes> GenKeyDigest_V2(noxa::ByteView c, noxa::ByteView u, noxa::ByteView p,
                                                       uint32_t answerMode);

    // A stream key from "U:P" and a seed: mode 0 the seed (exactly 256
    // bytes) enciphered by RC4 keyed with "U:P" (its first 256 bytes), mode
    // 2 a PBKDF2 of "U:P" salted with the seed (at least 256 bytes).
    static bool GenSessionEncryptKey_V2(noxa::ByteView u, noxa::ByteView p, noxa::ByteView seed,
                                        uint32_t answerMode, StreamKey& key);

    // key = PBKDF2(key, shared secret with the peer, rounds). On any
    // failure (a round count of 0 among them) the key stays unchanged;
    // `Refused` for a count above `kMaxPeerRounds`, which the peer uses
    // too, so its stream could not be followed.
    enum class Derivation { Derived, Failed, Refused };
    static Derivation deriveEncryptionKeyFromSharedSecret(noxa::NoxaECDHE& context, const std::string& peerPublicKey,
                                                          uint32_t rounds, StreamKey& key);

    // The stream cipher of the agent's offer: AES by its key size (128
    // unless 192 or 256), else RC4.
    static uint32_t sessionCipherFor(bool aesSupported, int32_t aesKeySize);

    // The session token of a session identifier: the upper-case hex MD5 of
    // its UTF-8 bytes; "" for a text without content.
    static std::string GenSessionToken(const std::string& text);

    // The protected form of `text` under `key` in the answer mode's cipher,
    // as base64; "" on failure. And the text back from that form.
    static std::string protectText(noxa::ByteView key, uint32_t answerMode, const std::string& text);
    static std::optional<std::string> openText(noxa::ByteView key, uint32_t answerMode, std::string_view base64);
};

}  // namespace viewer
