#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "viewer/vault/YelmCredentialsCrypto.h"

namespace viewer {

// The layered format of vault secrets: five nested AES-256-GCM envelopes,
// each an ASCII text of five fields joined by ".":
//
//   base64(salt) "." rounds "." base64(iv) "." base64(cipher) "." base64(tag)
//   88 chars         "4096"     16 chars      4*ceil(n/3)        24 chars
//
// The plain text of the outermost layer is the whole text of the next
// layer, and so on; the innermost holds the secret. Each layer's additional
// authenticated data is its own text up to and including the third ".",
// exactly as written. Layer keys are chained PBKDF2-HMAC-SHA256 derivations:
// K1 from the password's bytes with the outermost layer's salt and rounds,
// K2 from K1 with the next layer's, and so on to K5 for the innermost.
// Base64 is RFC 4648 with "=" padding; nothing else is read.
//
// Passwords and plain texts are ASCII. A password holding any other
// character is refused outright rather than taken as some other password.
//
// The rounds of a layer come from the stored text, so they are capped:
// opening must not stall on a hostile count.
//
// Threads: no shared state; any number of calls may run at once.
class YelmCredStoreCrypto final : public YelmCredentialsCrypto {
public:
    static constexpr size_t kLayers = 5;
    static constexpr size_t kSaltSize = 64;
    static constexpr size_t kIVSize = 12;
    static constexpr uint32_t kRounds = 4096;
    static constexpr uint32_t kMaxRounds = 1'000'000;

    // Fills the buffer with random bytes; false on failure. Tests fix the
    // salts and IVs through it.
    using RandomSource = std::function<bool(std::span<uint8_t>)>;

    // OpenSSL's generator.
    YelmCredStoreCrypto();
    explicit YelmCredStoreCrypto(RandomSource random) : random_(std::move(random)) {}

    std::optional<std::string> encrypt(std::string_view plainText, std::string_view key) const override;
    std::optional<noxa::SecretBytes> decrypt(std::string_view cipherText, std::string_view key) const override;

private:
    RandomSource random_;
};

}  // namespace viewer
