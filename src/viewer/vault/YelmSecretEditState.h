#pragma once

#include <optional>
#include <string>

#include "noxautils/security/SecretBytes.h"
#include "platform/AsyncTask.h"
#include "viewer/vault/YelmCredentialsCrypto.h"
#include "viewer/vault/YelmVaultEntities.h"
#include "viewer/vault/YelmViewControllerCoordinator.h"

namespace viewer {

// The vault password must have at least this many characters before the
// list's action button or a form's done button is enabled.
inline constexpr size_t kMinimumVaultPasswordLength = 12;
// A typed vault password is cut to this many characters.
inline constexpr size_t kMaximumVaultPasswordLength = 256;

// The first `limit` characters (UTF-8 code points) of the text.
std::string firstCharacters(std::string_view text, size_t limit);
// The number of characters (UTF-8 code points) of the text.
size_t characterCount(std::string_view text);

// Errors are the same error when domain, code and description agree.
bool sameError(const std::optional<platform::AsyncError>& a, const std::optional<platform::AsyncError>& b);

// Where a form's request stands.
struct YelmFormLoadingState {
    bool loading = false;
    bool formValid = false;
    // The last request ended without an error.
    bool completed = false;
};

// The data of an add form: the secret's name, the vault password and the
// secret's own fields (a user name, a password and its confirmation for
// OS credentials; the text of a note or a master password in `secret`).
// Copies copy the secrets; every holder wipes its own.
struct YelmSecretFormData {
    std::string name;
    noxa::SecretBytes vaultPassword;
    noxa::SecretBytes username;
    noxa::SecretBytes secret;
    noxa::SecretBytes confirmedSecret;

    YelmSecretFormData() = default;
    YelmSecretFormData(const YelmSecretFormData& other);
    YelmSecretFormData& operator=(const YelmSecretFormData& other);
    YelmSecretFormData(YelmSecretFormData&&) noexcept = default;
    YelmSecretFormData& operator=(YelmSecretFormData&&) noexcept = default;
};

// What an add form's view model publishes after every change.
struct YelmAddSecretViewState {
    bool storeVaultPassword = false;
    YelmVaultEntity vault;
    YelmSecretFormData formData;
    YelmFormLoadingState formState;
    std::optional<platform::AsyncError> error;

    YelmAddSecretViewState() = default;
    YelmAddSecretViewState(YelmVaultEntity vault, YelmSecretFormData formData)
        : vault(std::move(vault)), formData(std::move(formData)) {}
    bool isVaultPasswordStored() const { return storeVaultPassword; }
};

// What an insert publishes after every change: the vault and secret being
// opened, the vault password (at most 256 characters) and whether to keep
// it, where the request stands, its last error, and after a success what
// the inject scenario produced. Copies copy the secrets; every holder
// wipes its own.
struct YelmInjectSecretViewState {
    bool storeVaultPassword = false;
    YelmVaultEntity vault;
    YelmVaultSecretEntity vaultSecret;
    YelmSecretUserData secretValue;
    noxa::SecretBytes password;
    YelmFormLoadingState formState;
    std::optional<platform::AsyncError> error;

    YelmInjectSecretViewState() = default;
    YelmInjectSecretViewState(const YelmInjectSecretViewState& other);
    YelmInjectSecretViewState& operator=(const YelmInjectSecretViewState& other);
    YelmInjectSecretViewState(YelmInjectSecretViewState&&) noexcept = default;
    YelmInjectSecretViewState& operator=(YelmInjectSecretViewState&&) noexcept = default;

    bool isVaultPasswordStored() const { return storeVaultPassword; }
    // A new state for the vault and its secret.
    static YelmInjectSecretViewState state(YelmVaultEntity vault, YelmVaultSecretEntity secret);
};

// A copy of a vault-password hand-over.
YelmVaultPasswordState copyOf(const YelmVaultPasswordState& state);

}  // namespace viewer
