#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "noxautils/Bytes.h"

namespace viewer {

// AES-256-GCM over OpenSSL's EVP interface, with additional authenticated
// data: the envelope of each layer of a vault secret.
//
// Threads: stateless; any number may run at once.
class TCredStoreCrypto {
public:
    static constexpr size_t kKeySize = 32;
    static constexpr size_t kTagSize = 16;

    // Seals `plain` under the key and IV into `cipher` (at least as long as
    // the plain text) and the tag. Answers the number of cipher bytes
    // written, or 0 on any failure (logged), an empty plain text included.
    static int EncryptAESGCM(noxa::ByteView plain, noxa::ByteView aad, std::span<const uint8_t, kKeySize> key,
                             noxa::ByteView iv, std::span<uint8_t> cipher, std::span<uint8_t, kTagSize> tag);

    // Opens `cipher` into `plain` (at least as long as the cipher text).
    // Answers the number of plain bytes written, or -1 on any failure; a
    // wrong key or a changed text (the tag check) fails without a log line.
    static int DecryptAESGCM(noxa::ByteView cipher, noxa::ByteView aad, std::span<const uint8_t, kTagSize> tag,
                             std::span<const uint8_t, kKeySize> key, noxa::ByteView iv, std::span<uint8_t> plain);
};

}  // namespace viewer
