#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "noxautils/security/SecretBytes.h"

namespace viewer {

// Makes and opens the layered cipher texts in which vault secrets and vault
// keys travel and rest. The key is a password: a vault password, or an
// opened vault key used as the password of that vault's secrets.
//
// Threads: both operations run synchronously on the caller's thread.
class YelmCredentialsCrypto {
public:
    virtual ~YelmCredentialsCrypto() = default;

    // The layered cipher text, or nothing on failure.
    virtual std::optional<std::string> encrypt(std::string_view plainText, std::string_view key) const = 0;
    // The plain text, or nothing on failure. A text that is not in the
    // layered format comes back unchanged.
    virtual std::optional<noxa::SecretBytes> decrypt(std::string_view cipherText, std::string_view key) const = 0;
};

// A view of secret bytes as text; valid while the bytes live unchanged.
inline std::string_view textOf(const noxa::SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace viewer
