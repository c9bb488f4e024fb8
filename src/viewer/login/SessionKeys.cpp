/*
 * Implements the handshake's stateless derivations. Salt parsing bounds the round counts the agent
 * supplies. The challenge answer chooses legacy or derived mode from the salt, and that mode then
 * selects the key digest, the stream key and the protected-text cipher. The helper `joined` builds
 * each colon-separated input, and every joined buffer is wiped before it is released. Re-keying by
 * key agreement replaces a stream key only when the whole derivation succeeds.
 */
#include "viewer/login/SessionKeys.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <system_error>

#include "noxautils/log/Log.h"
#include "noxautils/security/Digest.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/PBKDF2_HMAC_SHA256.h"
#include "noxautils/security/TextDigests.h"
#include "noxautils/security/VuRC4.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextUtils.h"
#include "viewer/login/Wipe.h"

namespace viewer {

namespace log = noxa::log;
using noxa::ByteView;
using noxa::Bytes;

namespace {

// Output size and fixed rounds of the mode-2 key digest, and fixed rounds of a mode-2 stream key.
// Being constants, they are not bounded by kMaxPeerRounds.
constexpr size_t kKeyDigestSize = 256;
constexpr uint32_t kKeyDigestRounds = 1024;
constexpr uint32_t kStreamKeyRounds = 4096;

// The parts joined with ":" between them.
Bytes joined(std::initializer_list<ByteView> parts) {
    // Example: parts "ab", "", "c" give "ab::c". A single part comes back unchanged, and an empty
    // list gives empty bytes.
    Bytes result;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) result.push_back(':');
        first = false;
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

// Mode 0 protects texts with RC4 and mode 2 with AES. Any mode at or above kDerivedKeys counts as
// AES.
int secureStringCipher(uint32_t answerMode) {
    return answerMode >= SessionKeys::kDerivedKeys ? noxa::VuSecureString::kCipherAES
                                                   : noxa::VuSecureString::kCipherRC4;
}

}  // namespace

SessionKeys::SaltReading SessionKeys::ReadSaltString(std::string_view text, Bytes& salt, uint32_t& iterations) {
    if (!noxa::hasContent(text)) return SaltReading::Malformed;
    const auto colon = text.find(':');
    // Exactly one colon is required: "abc:1000" splits, while "abc" or "a:b:1" is Malformed.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
        return SaltReading::Malformed;
    }
    // A salt that decodes to zero bytes is rejected along with text that does not decode at all.
    auto decoded = noxa::base64Decode(text.substr(0, colon), noxa::Base64Padding::Dash);
    if (!decoded || decoded->empty()) {
        log::error("SessionKeys::ParseSaltString - Malformed salt iterations...");
        return SaltReading::Malformed;
    }
    const auto count = text.substr(colon + 1);
    uint64_t value = 0;
    // Counts too large even for 64 bits are as much out of range as the
    // others above the bound.
    const bool tooLarge =
        std::from_chars(count.data(), count.data() + count.size(), value).ec == std::errc::result_out_of_range;
    // A count from_chars cannot read at all, such as empty text, letters or a sign, leaves value
    // at 0 and is Malformed, like a literal 0.
    if (!tooLarge && value == 0) return SaltReading::Malformed;
    if (tooLarge) {
        log::error("SessionKeys::ParseSaltString - Salt iterations out of range...beyond 64 bits");
        return SaltReading::TooManyRounds;
    }
    // The largest accepted count is 4,000,000 − 20,000 = 3,980,000; a count of 3,980,001 gives
    // TooManyRounds. The subtraction is done in 64 bits.
    if (value > uint64_t(kMaxPeerRounds) - kSaltExtraRounds) {
        log::error("SessionKeys::ParseSaltString - Salt iterations out of range...{}", value);
        return SaltReading::TooManyRounds;
    }
    // The outputs are written only on Parsed, so a caller's salt and iterations keep their prior
    // values on any other reading.
    salt = std::move(*decoded);
    iterations = uint32_t(value);
    return SaltReading::Parsed;
}

bool SessionKeys::ParseSaltString(std::string_view text, Bytes& salt, uint32_t& iterations) {
    return ReadSaltString(text, salt, iterations) == SaltReading::Parsed;
}

// Example: a count of 1000 gives 21,000 rounds. The largest parsed count, 3,980,000, gives exactly
// kMaxPeerRounds.
uint32_t SessionKeys::saltRounds(uint32_t iterations) {
    // Parsed counts keep the sum within the bound, and so within 32 bits.
    return uint32_t(std::min<uint64_t>(uint64_t(iterations) + kSaltExtraRounds, kMaxPeerRounds));
}

SessionKeys::ChallengeAnswer SessionKeys::GenChallengeAnswer(ByteView challenge, ByteView userName, ByteView password,
                                                             uint32_t challengeVersion, std::string_view salt) {
    ChallengeAnswer result;
    std::string hex;
    // Any version other than 1, not only 0, takes the MD5 branch.
    if (challengeVersion == 1) {
        ByteView secret = password;
        // Without a salt the plain password is the secret and the mode stays legacy.
        if (noxa::hasContent(salt)) {
            Bytes saltBytes;
            uint32_t iterations = 0;
            const SaltReading reading = ReadSaltString(salt, saltBytes, iterations);
            // Returns at once, with an empty answer and nothing derived.
            if (reading == SaltReading::TooManyRounds) {
                result.tooManyRounds = true;
                return result;
            }
            if (reading == SaltReading::Parsed) {
                Bytes key(kDerivedPasswdSize);
                if (noxa::PBKDF2_HMAC_SHA256(password, saltBytes, saltRounds(iterations), key) == 0) {
                    result.derivedPasswd = std::move(key);
                    // The secret now views the bytes held in result.derivedPasswd. That optional
                    // is not touched again before the HMAC, so the view stays valid.
                    secret = *result.derivedPasswd;
                    result.answerMode = kDerivedKeys;
                } else {
                    wipe(key);
                    log::error("SessionKeys::GenChallengeAnswer - Error generating derived key...");
                }
            } else {
                // A malformed salt, like a failed derivation, only logs and falls back to the
                // plain password in legacy mode.
                log::error("SessionKeys::GenChallengeAnswer - Unable to parse salt...");
            }
        }
        // Example: user "tech" and secret "pw" give the key "tech:pw".
        Bytes key = joined({userName, secret});
        hex = noxa::HMac_Sh256::HMAC_SHA256(challenge, key);
        wipe(key);
    } else {
        Bytes text = joined({challenge, userName, password});
        hex = noxa::VuMD5::md5HexDigestData(text);
        wipe(text);
    }
    result.answer = noxa::base64Encode(noxa::bytesOf(hex), noxa::Base64Padding::Dash);
    return result;
}

std::optional<Bytes> SessionKeys::GenKeyDigest_V2(ByteView c, ByteView u, ByteView p, uint32_t answerMode) {
    // Only a mode exactly equal to kDerivedKeys uses PBKDF2; every other value takes the MD5 path.
    if (answerMode == kDerivedKeys) {
        Bytes password = joined({u, p});
        password.push_back(0);
        Bytes key(kKeyDigestSize);
        const bool ok = noxa::PBKDF2_HMAC_SHA256(password, c, kKeyDigestRounds, key) == 0;
        wipe(password);
        if (!ok) {
            wipe(key);
            return std::nullopt;
        }
        return key;
    }
    // Read up to the first zero byte, as the agent reads it.
    Bytes text = joined({c, u, p});
    const std::string hex =
        noxa::VuMD5::md5HexDigestString(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    wipe(text);
    // An empty hex means the digest failed. Otherwise the hex characters themselves are the key
    // bytes.
    if (hex.empty()) return std::nullopt;
    return Bytes(hex.begin(), hex.end());
}

bool SessionKeys::GenSessionEncryptKey_V2(ByteView u, ByteView p, ByteView seed, uint32_t answerMode,
                                          StreamKey& key) {
    Bytes base = joined({u, p});
    bool ok = false;
    // Mode 2 needs a seed of at least 256 bytes, the legacy mode exactly 256. A 300-byte seed
    // passes only mode 2; a 255-byte seed fails both.
    if (answerMode == kDerivedKeys) {
        if (seed.size() < kSessionSeedSize) {
            log::error("SessionKeys::GenSessionEncryptKey_V2 - Invalid base key length...{}", seed.size());
        } else if (noxa::PBKDF2_HMAC_SHA256(base, seed, kStreamKeyRounds, key) != 0) {
            log::error("SessionKeys::GenSessionEncryptKey_V2 - Error generating derived key...");
        } else {
            ok = true;
        }
    } else if (seed.size() != kSessionSeedSize) {
        log::error("SessionKeys::GenSessionEncryptKey_V2 - SessionSeedSize - {}", seed.size());
    } else if (auto rc4 = noxa::VuRC4::initWithKeyBuf(ByteView(base).first(std::min(base.size(), kStreamKeySize)))) {
        rc4->encryptDataBuf(seed, key);
        ok = true;
    }
    // Reached on every path, so base is wiped on failures too.
    wipe(base);
    return ok;
}

SessionKeys::Derivation SessionKeys::deriveEncryptionKeyFromSharedSecret(noxa::NoxaECDHE& context,
                                                                         const std::string& peerPublicKey,
                                                                         uint32_t rounds, StreamKey& key) {
    // Checked before the context is used, so a refused count leaves the key-agreement state
    // unchanged.
    if (rounds > kMaxPeerRounds) {
        log::error("SessionKeys::deriveEncryptionKeyFromSharedSecret - Derivation rounds out of range...{}", rounds);
        return Derivation::Refused;
    }
    if (!context.setPeerPublicKey(peerPublicKey)) {
        log::error("SessionKeys::deriveEncryptionKeyFromSharedSecret - Failed to set peer pk...");
        return Derivation::Failed;
    }
    if (!context.genSharedSecret()) {
        log::error("SessionKeys::deriveEncryptionKeyFromSharedSecret - Failed to generate shared secret...");
        return Derivation::Failed;
    }
    // The key is both the PBKDF2 password and its output. The copy feeds the derivation and
    // restores the key on failure.
    StreamKey oldKey = key;
    const bool ok = noxa::PBKDF2_HMAC_SHA256(oldKey, context.secret(), rounds, key) == 0;
    if (!ok) {
        key = oldKey;
        log::error("SessionKeys::deriveEncryptionKeyFromSharedSecret - Failure generating derived key...");
    }
    // The copy is wiped whether the derivation succeeded or not.
    OPENSSL_cleanse(oldKey.data(), oldKey.size());
    return ok ? Derivation::Derived : Derivation::Failed;
}

uint32_t SessionKeys::sessionCipherFor(bool aesSupported, int32_t aesKeySize) {
    if (!aesSupported) return kCipherRC4;
    // Example: 192 gives AES192, while 0 or 512 gives AES128.
    return aesKeySize == 256 ? kCipherAES256 : aesKeySize == 192 ? kCipherAES192 : kCipherAES128;
}

std::string SessionKeys::GenSessionToken(const std::string& text) {
    if (!noxa::hasContent(text)) return {};
    // An empty string is returned if the digest produces nothing.
    return noxa::md5HexDigest(text).value_or("");
}

std::string SessionKeys::protectText(ByteView key, uint32_t answerMode, const std::string& text) {
    noxa::VuSecureString secure(key, secureStringCipher(answerMode));
    // The answer mode is also passed to SaveToString as its second argument.
    if (!secure.SaveToString(text, int(answerMode))) return {};
    return secure.GetSecureTextBase64();
}

std::optional<std::string> SessionKeys::openText(ByteView key, uint32_t answerMode, std::string_view base64) {
    noxa::VuSecureString secure(key, secureStringCipher(answerMode));
    // A load failure gives nothing; otherwise the text that GetText returns.
    if (!secure.LoadFromBase64(base64)) return std::nullopt;
    return secure.GetText();
}

}  // namespace viewer
