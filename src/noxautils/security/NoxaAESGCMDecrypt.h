#pragma once

#include <optional>

#include "noxautils/Bytes.h"

namespace noxa {

// AES-256-GCM decryption without additional authenticated data.
//
// Thread safety: stateless.
class NoxaAESGCMDecrypt {
public:
    static constexpr size_t kKeySize = 32;
    // Tags of 96 to 128 bits, the lengths NIST SP 800-38D allows for
    // general use; shorter ones would make forgeries cheap.
    static constexpr size_t kMinTagSize = 12;
    static constexpr size_t kMaxTagSize = 16;
    // libcrypto takes lengths as int.
    static constexpr size_t kMaxInputSize = 0x7FFFFFFF;

    // The plain text when the tag checks out; nothing, with the failing
    // step's log line, otherwise. No plain text leaves a failed call.
    static std::optional<Bytes> decryptData(ByteView cipherText, ByteView key, ByteView iv, ByteView tag);
};

}  // namespace noxa
