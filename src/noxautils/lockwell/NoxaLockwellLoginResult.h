#pragma once

#include <optional>
#include <string>

namespace noxa {

// The outcome of one sign-in to the password-manager service, or the stored
// credentials being renewed. Every field may be absent.
struct NoxaLockwellLoginResult {
    // The account's e-mail address (its user name).
    std::optional<std::string> email;
    // The passphrase typed for a password sign-in.
    std::optional<std::string> organizationKey;
    // The data-centre code the tokens belong to.
    std::optional<std::string> accountEndPoint;
    // The account's passphrase in the service's enciphered form.
    std::optional<std::string> encryptedPassphrase;
    std::optional<std::string> legacyToken;
    // Authorises data requests.
    std::optional<std::string> accessToken;
    // Renews the access token.
    std::optional<std::string> refreshToken;
    // The viewer's application token; set on every successful sign-in.
    std::optional<std::string> apiToken;
};

}  // namespace noxa
