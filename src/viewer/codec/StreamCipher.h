#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <openssl/crypto.h>

#include "noxautils/Bytes.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/NoxaAESCTRBase.h"
#include "noxautils/security/VuRC4.h"

namespace viewer {

// The session ciphers the session-key step can choose.
inline constexpr uint32_t kCipherAes128Ctr = 1;
inline constexpr uint32_t kCipherAes192Ctr = 2;
inline constexpr uint32_t kCipherAes256Ctr = 3;
inline constexpr uint32_t kCipherRC4 = 4;

// The cipher of one direction of the session stream: RC4 keyed with the
// whole key material, or AES-CTR whose initial counter block and key come
// from `prepareKeys` over the key material. `AesStream` is the encrypting
// or decrypting counter mode.
template <class AesStream>
struct StreamCipher {
    std::unique_ptr<noxa::VuRC4> rc4;
    std::unique_ptr<AesStream> aes;

    // Nothing for a cipher value outside 1..4 or key material that cannot
    // key it.
    static std::optional<StreamCipher> make(noxa::ByteView keyMaterial, uint32_t cipher, bool signStream) {
        StreamCipher made;
        if (cipher == kCipherRC4) {
            made.rc4 = noxa::VuRC4::initWithKeyBuf(keyMaterial);
            if (!made.rc4) return std::nullopt;
            return made;
        }
        if (cipher < kCipherAes128Ctr || cipher > kCipherAes256Ctr) return std::nullopt;
        std::array<uint8_t, 16> counterBlock;
        std::array<uint8_t, 32> key;
        if (!noxa::NoxaAESCTRBase::prepareKeys(keyMaterial, counterBlock, key)) return std::nullopt;
        const uint32_t keyBits = 128 + 64 * (cipher - kCipherAes128Ctr);
        made.aes = AesStream::initWithData(counterBlock, key, keyBits, signStream);
        OPENSSL_cleanse(key.data(), key.size());
        if (!made.aes) return std::nullopt;
        return made;
    }
};

// The frame signer of one direction: HMAC-SHA256 keyed with the 32-byte
// PBKDF2-HMAC-SHA256 of the master key. Nothing when the derivation is
// refused (no iterations or an empty salt).
std::optional<noxa::HmacSha256> makeFrameSigner(noxa::ByteView masterKey, noxa::ByteView salt, uint32_t iterations);

}  // namespace viewer
