#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/security/SecretBytes.h"
#include "platform/AsyncTask.h"
#include "viewer/vault/CredentialInjection.h"
#include "viewer/vault/YelmVaultEntities.h"

namespace viewer {

// What the vault window's view models ask of the vault: the four vault
// pages, opening and sealing secrets, and injecting opened credentials.
//
// The request operations return at once; their results end on the main
// queue with the value, with an error (the transport's, or one in the
// domain "kCredentialsRequestError" for a refused answer), or cancelled when
// the token was cancelled before the answer came.
class YelmCredentialsStore {
public:
    virtual ~YelmCredentialsStore() = default;

    // The vaults holding secrets of the type, each with its secrets.
    virtual platform::AsyncTask<std::vector<YelmVaultEntity>> load(YelmSecretType secretType,
                                                                   platform::CancellationToken token) = 0;
    // A secret's sealed value with the sealed vault key.
    virtual platform::AsyncTask<YelmEncodedSecretEntity> encodedSecretForVault(const std::string& vaultUID,
                                                                               const std::string& secretUID,
                                                                               platform::CancellationToken token) = 0;
    // Saves a sealed secret; the result is the new secret's uid, absent when
    // the answer names none.
    virtual platform::AsyncTask<std::optional<std::string>> addSecret(const std::string& encryptedSecret,
                                                                      const std::string& vaultUID,
                                                                      YelmSecretType secretType,
                                                                      const std::string& name,
                                                                      platform::CancellationToken token) = 0;
    // The vault key, sealed under the vault password.
    virtual platform::AsyncTask<std::string> encryptedVaultKey(const std::string& vaultUID,
                                                               platform::CancellationToken token) = 0;

    // The secret's plain text, or nothing when the vault password does not
    // open it. Synchronous: ten key derivations.
    virtual std::optional<noxa::SecretBytes> decode(const YelmEncodedSecretEntity& secret,
                                                    std::string_view vaultPassword) const = 0;
    // The secret sealed under the vault key, or nothing when the vault
    // password does not open the key. Synchronous.
    virtual std::optional<std::string> encode(std::string_view secret, std::string_view encryptedVaultKey,
                                              std::string_view vaultPassword) const = 0;
    // Hands opened credentials (the products' base64 texts) to the session
    // window for injection; what became of them.
    virtual InjectionStatus unlockAgent(const YelmDecodedSecretEntity& secret) = 0;
};

}  // namespace viewer
