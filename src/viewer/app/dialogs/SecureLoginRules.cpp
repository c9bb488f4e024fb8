/*
 * Maps the session's launch flavour, permissions, authentication type and open forms to what the
 * secure-login forms show and where picked credentials go. Each decision is a pure function of its
 * arguments.
 */
#include "viewer/app/dialogs/SecureLoginRules.h"

namespace viewer {

bool SecureLoginRules::passwordManagerButtonShown(int64_t flavour, bool vaultDisabled) {
    if (flavour == 0 || flavour == 3 || flavour == 5 || flavour == 6) return false;
    return !vaultDisabled;
}

VaultScreen SecureLoginRules::passwordManagerScreen(const std::string& authenticationType) {
    if (authenticationType == kMasterPasswordType) return VaultScreen::MasterPasswords;
    if (authenticationType == kRemoteAccountType) return VaultScreen::OperatingSystemCredentials;
    return VaultScreen::CredentialsToInsert;
}

bool SecureLoginRules::vaultButtonEnabled(bool providerActive, int64_t flavour) {
    return providerActive && (flavour == 1 || flavour == 7);
}

SecureLoginRules::CredentialTarget SecureLoginRules::credentialTarget(const CredentialFacts& facts) {
    if (facts.waitingForm) {
        // Any waiting form other than RemoteAccount, the two-factor form included, maps to the
        // master-password login.
        return *facts.waitingForm == Form::RemoteAccount ? CredentialTarget::RemoteAccountLogin
                                                         : CredentialTarget::MasterPasswordLogin;
    }
    return facts.elevationFormOpen ? CredentialTarget::ElevationForm : CredentialTarget::None;
}

SecureLoginRules::PickerFlags SecureLoginRules::pickerFlags(bool loginFormShown, bool elevationFormOpen,
                                                            bool providerActive) {
    const bool context = loginFormShown || elevationFormOpen;
    // Login context holds whenever either form is up, and auto-fill also holds with only the
    // provider active; no form and an active provider give {false, true}.
    return {context, providerActive || context};
}

}  // namespace viewer
