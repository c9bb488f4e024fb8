#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "viewer/app/dialogs/CredentialStores.h"

namespace viewer {

// The decisions of the secure-login forms that the session window shows
// while the login waits for a master password, a remote account or a
// two-factor code, and where credentials picked from a password store go.
//
// Threads: any; no state.
struct SecureLoginRules {
    enum class Form { MasterPassword, TwoFactor, RemoteAccount };

    // The window's "authentication type" while each form is the login's.
    static constexpr const char* kMasterPasswordType = "1";
    static constexpr const char* kRemoteAccountType = "2";

    // The form's vault button: never for the launch flavours 0, 3, 5 and 6,
    // otherwise unless the permissions disable the vault.
    static bool passwordManagerButtonShown(int64_t flavour, bool vaultDisabled);
    // The two-factor form's OK takes a code of exactly the field's length.
    static bool tfaOkEnabled(size_t codeLength, size_t maxLength) { return codeLength == maxLength; }
    // The vault screen the top bar's vault button opens.
    static VaultScreen passwordManagerScreen(const std::string& authenticationType);
    // The top bar's vault button: only while the agent's credential
    // provider is active, and for the flavours 1 and 7.
    static bool vaultButtonEnabled(bool providerActive, int64_t flavour);

    // Where credentials picked in the password-management product go.
    enum class CredentialTarget { None, RemoteAccountLogin, MasterPasswordLogin, ElevationForm };
    struct CredentialFacts {
        // The login form that waits for its answer now, if any.
        std::optional<Form> waitingForm;
        bool elevationFormOpen = false;
    };
    // A waiting login form first; then the open administrator-rights form.
    // A login form already answered is never sent credentials again.
    static CredentialTarget credentialTarget(const CredentialFacts& facts);

    // The product's list in login context (a form waits for credentials)
    // and whether it may inject by itself.
    struct PickerFlags {
        bool loginContext = false;
        bool autoFill = false;
    };
    static PickerFlags pickerFlags(bool loginFormShown, bool elevationFormOpen, bool providerActive);
};

}  // namespace viewer
