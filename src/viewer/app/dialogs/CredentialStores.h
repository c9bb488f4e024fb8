#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "noxautils/Bytes.h"
#include "viewer/vault/YelmSystemCommandsExecutor.h"
#include "viewer/vault/YelmViewControllerCoordinator.h"

namespace viewer {

// The vault's screens, by the type its screen description is composed from.
enum class VaultScreen : int32_t {
    MasterPasswords = 0,
    OperatingSystemCredentials = 1,
    SecureNotes = 2,
    CredentialsToInsert = 3,
};

// The window that carries the vault sheet.
enum class VaultCarrier : int32_t {
    SessionWindow = 0,
    // The administrator-rights window, open over the session window.
    ElevationWindow = 1,
};

// The list the vault shows: the kind of secret and what its action does.
enum class VaultList : int32_t {
    OperatingSystemCredentials = 1,
    SecureNotes = 2,
    MasterPasswords = 3,
};

// What the session window opens the vault with: the screen (its texts),
// the list, whether a chosen credential is injected into the remote session
// or handed back decoded (for a login form), the account the vault is read
// for, the agent's injection key, the window that carries out injections
// and the window that carries the sheet.
struct VaultRequest {
    VaultScreen screen = VaultScreen::CredentialsToInsert;
    VaultList list = VaultList::OperatingSystemCredentials;
    bool injecting = true;
    std::string requestID;
    std::string username;
    std::string loginKey;
    std::optional<noxa::Bytes> injectionKey;
    std::weak_ptr<YelmSystemCommandsExecutor> executor;
    VaultCarrier carrier = VaultCarrier::SessionWindow;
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
    // The session window's commands and injection, and its open login form.
    std::weak_ptr<YelmSystemCommandsExecutor> executor;
    std::function<void(const std::string& username, const std::string& password)> credentialsForLogin;
};

// The credentials vault and the password-management product as the session
// window reaches them: their windows open over the session window and live
// beside it.
//
// Threads: main thread only.
class CredentialStores {
public:
    virtual ~CredentialStores() = default;
    // Opens the vault sheet; `onResult` gets the flow's result once the
    // sheet is gone: nothing when it was closed without a choice.
    virtual void openVault(const VaultRequest& request,
                           std::function<void(const YelmCoordinatorResult&)> onResult) = 0;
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
