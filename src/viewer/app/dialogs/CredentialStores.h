#pragma once

#include <functional>
#include <optional>
#include <string>

namespace viewer {

// The vault's screens, by the type its screen description is composed from.
enum class VaultScreen : int32_t {
    MasterPasswords = 0,
    OperatingSystemCredentials = 1,
    SecureNotes = 2,
    CredentialsToInsert = 3,
};

// What the session window opens the vault with: the screen, whether a
// chosen credential is injected into the remote session or handed back
// decoded (for a login form), and the account the vault is read for.
struct VaultRequest {
    VaultScreen screen = VaultScreen::CredentialsToInsert;
    bool injecting = true;
    std::string requestID;
    std::string username;
    std::string loginKey;
};

// A secret the technician chose for a login form: the master password, or
// a user name and password. The holder wipes it once handed on.
struct VaultChoice {
    std::optional<std::string> masterPassword;
    std::optional<std::string> username;
    std::optional<std::string> password;
};

// What the session window opens the password-management product with.
struct LockwellRequest {
    std::string technicianUsername;
    std::string clientName;
    bool ssoLogin = false;
    // A login form or the administrator-rights form waits for credentials:
    // a picked one comes back through the window
    // (`ViewerController::didGetCredentialsForLogin`) instead of being
    // injected.
    bool loginContext = false;
    bool autoFill = false;
};

// The credentials vault and the password-management product as the session
// window reaches them: their windows open over the session window and live
// beside it.
//
// Threads: main thread only.
class CredentialStores {
public:
    virtual ~CredentialStores() = default;
    // Opens the vault on `request.screen`; `onChoice` gets the secret the
    // technician chose on the screens that choose one for a login form.
    virtual void openVault(const VaultRequest& request, std::function<void(VaultChoice)> onChoice) = 0;
    // Signs in to the product (or refreshes its stored sign-in) and shows
    // its credential list.
    virtual void openLockwell(const LockwellRequest& request) = 0;
    // Closes the product's credential list.
    virtual void closeLockwellPicker() {}
    // The agent's credential provider went active or not: the list may
    // inject credentials by itself only while it is.
    virtual void setLockwellAutoFill(bool /*enabled*/) {}
};

}  // namespace viewer
