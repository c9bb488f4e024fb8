/*
 * Derives a 32-byte key with PBKDF2-HMAC-SHA256 to key the frame signer, then wipes the derived
 * key.
 */
#include "viewer/codec/StreamCipher.h"

#include "noxautils/security/PBKDF2_HMAC_SHA256.h"

namespace viewer {

std::optional<noxa::HmacSha256> makeFrameSigner(noxa::ByteView masterKey, noxa::ByteView salt, uint32_t iterations) {
    std::array<uint8_t, noxa::HmacSha256::kSize> key;
    if (noxa::PBKDF2_HMAC_SHA256(masterKey, salt, iterations, key) != 0) return std::nullopt;
    std::optional<noxa::HmacSha256> signer(std::in_place, key);
    // The key is wiped once the signer has been made from it.
    OPENSSL_cleanse(key.data(), key.size());
    return signer;
}

}  // namespace viewer
