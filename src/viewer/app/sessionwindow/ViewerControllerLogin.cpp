// The session window controller's alerts, connecting errors and secure-login
// forms.

#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/sessionwindow/ViewerControllerParts.h"

#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>

#include "noxautils/dates/DateFormatter.h"
#include "noxautils/faultsweep/Faultsweep.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/strings/Util.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/dialogs/NoxaTransferSessionWindowController.h"
#include "viewer/app/config/ProcessCommSQLiteHelper.h"
#include "viewer/app/sessionwindow/SessionSurvey.h"
#include "viewer/app/dialogs/RequestDetailsSave.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/backend/SessionEventsDispatcher.h"
#include "viewer/input/KeyboardSheetsModel.h"
#include "viewer/feature/SystemCommandRecord.h"
#include "viewer/sessionmenu/CustomError.h"
#include "viewer/sessionmenu/MainMenuActions.h"
#include "viewer/sessionmenu/NoxaTitleHelper.h"
#include "viewer/vault/YelmCredentialsStoreModel.h"
#include "viewer/vault/YelmCredentialsStoreScreenDescription.h"

namespace viewer {

namespace log = noxa::log;
namespace rules = SessionWindowRules;
namespace parts = controllerparts;

// MARK: - Alerts

void ViewerController::presentAlert(const Alert& alert, std::function<void(int64_t)> onEnd) {
    // Without a view the alert is never shown and onEnd is dropped without being called, so
    // callers get no button code in that case.
    if (!view_) return;
    // A new sheet replaces the open one without its handler: a replaced
    // one-button dialog must not keep later ones out.
    oneButtonDialogShowing_ = false;
    // A sheet headed "Warning" is a message that warns, whatever picture
    // its dialog names.
    Alert shown = alert;
    // An alert already marked as warning stays so; otherwise it is marked only when its message
    // equals the localized "event_warning" text exactly.
    shown.warns = shown.warns || alert.message == VuLanguage::get("event_warning");
    view_->showAlert(shown, std::move(onEnd));
}

// Clearing the one-button flag before ending the sheet lets DisplayModalWindowWithOneButton show
// its next dialog, even if the ended sheet's handler is not what resets the flag.
void ViewerController::dismissAlert() {
    if (!view_) return;
    oneButtonDialogShowing_ = false;
    view_->endAlert();
}

void ViewerController::DisplayAlertBox(const std::string& message, const std::string& informativeText,
                                       const std::string& buttonTitle, std::function<void(int64_t)> completion) {
    // An empty message or empty informative text drops the request silently, and the completion is
    // never called, so callers that wait on it must not depend on it running.
    if (message.empty() || informativeText.empty()) return;
    // The alert is built on the calling thread and moved into the main-queue task with the
    // completion; presentAlert then runs on the main queue.
    onMain([alert = Alert{message, informativeText, {buttonTitle}, kDialogPicture},
            completion = std::move(completion)](ViewerController& self) mutable {
        self.presentAlert(alert, std::move(completion));
    });
}

void ViewerController::DisplayModalWindowWithOneButton(const std::string& title, const std::string& text,
                                                       const std::string& buttonTitle, std::function<void()> onClick) {
    // This first check only spares a queued task; the flag is checked again on the main queue,
    // because another queued call may have set it in between.
    if (oneButtonDialogShowing_) return;
    onMain([alert = Alert{title, text, {buttonTitle}, kDialogPicture},
            onClick = std::move(onClick)](ViewerController& self) {
        if (!self.view_ || self.oneButtonDialogShowing_) return;
        self.view_->show(true);
        // The handler holds a weak reference, so a closed controller is not kept alive; onClick
        // runs only for the first button, while the flag is cleared for any button code.
        self.presentAlert(alert, [weak = self.weak_from_this(), onClick](int64_t code) {
            if (code == kFirstButton && onClick) onClick();
            if (const auto held = weak.lock()) held->oneButtonDialogShowing_ = false;
        });
        // The flag is set after presentAlert because presentAlert clears it; setting it earlier
        // would be undone at once.
        self.oneButtonDialogShowing_ = true;
    });
}

// MARK: - Connecting errors

void ViewerController::HandleConnectingError(const std::string& message, bool isCustomError) {
    // Three routes, all with close set: an empty message shows the generic cannot-connect warning,
    // a custom error is parsed as XML, and anything else is shown as plain text.
    if (message.empty()) {
        DisplayCannotConnectWarning();
    } else if (isCustomError) {
        handleCustomErrorXML(message, true);
    } else {
        handleErrorMessage(message, true);
    }
}

void ViewerController::handleCustomErrorXML(const std::string& description, bool close) {
    // When the text cannot be turned into a CustomError, nothing is shown and the viewer is not
    // closed; the failure is only logged.
    const auto error = CustomError::fromErrorText(description);
    if (!error) {
        log::error("ViewerController::handleCustomErrorXML - Empty XML error");
        return;
    }
    log::error("ViewerController::handleCustomErrorXML - Error: {}. Closing: {}", error->ErrorMsg, close ? 1 : 0);
    // The parsed error is copied into the main-queue task, so showErrorDialog does not depend on
    // the caller's data.
    onMain([error = *error, close](ViewerController& self) { self.showErrorDialog(error, close); });
}

void ViewerController::handleErrorMessage(const std::string& message, bool close) {
    if (message.empty()) {
        log::error("ViewerController::handleErrorMessage - Empty error message");
        return;
    }
    log::error("ViewerController::handleErrorMessage - Error: {}. Closing: {}", message, close ? 1 : 0);
    // A plain message becomes a CustomError with only ErrorMsg set, so its buttons and URLs come
    // from CustomErrorButtons::forError just as for parsed errors.
    CustomError error;
    error.ErrorMsg = message;
    onMain([error = std::move(error), close](ViewerController& self) { self.showErrorDialog(error, close); });
}

void ViewerController::showErrorDialog(const CustomError& error, bool close) {
    if (!view_) return;
    // The button kind decides the labels: a yes/no error gets localized Yes and No, any other kind
    // a single OK; the informative text is left empty.
    const auto buttons = CustomErrorButtons::forError(error);
    const bool yesNo = buttons.kind == CustomErrorButtons::Kind::yesNo;
    Alert alert{error.ErrorMsg, "", {}, "btn-warning"};
    if (yesNo) {
        alert.buttons = {VuLanguage::get("yes"), VuLanguage::get("no")};
    } else {
        alert.buttons = {VuLanguage::get("ok")};
    }
    presentAlert(alert, [weak = weak_from_this(), buttons, yesNo, close](int64_t code) {
        const auto self = weak.lock();
        if (!self) return;
        if (!yesNo) {
            // With one button, any code opens okURL; with yes/no, the first button opens yesURL
            // and every other code opens noURL. Empty URLs are skipped inside openOutsideURL.
            self->openOutsideURL(buttons.okURL);
        } else {
            self->openOutsideURL(code == kFirstButton ? buttons.yesURL : buttons.noURL);
        }
        // The viewer closes only after the URL step, only when close was asked for, and only while
        // the controller still exists.
        if (close) self->HandleCloseViewer();
    });
}

void ViewerController::openOutsideURL(const std::string& url) {
    // An empty URL is ignored without a log, an invalid one is logged and dropped, and a valid one
    // opens only while a view exists.
    if (url.empty()) return;
    if (!noxa::Util::URL_is_valid(url)) {
        log::info("ViewerController::openOutsideURL - Invalid URL: {}", url);
        return;
    }
    if (view_) view_->openURL(url);
}

void ViewerController::DisplayCannotConnectWarning() {
    log::info("ViewerController::DisplayCannotConnectWarning - Warning: can't connect.");
    onMain([](ViewerController& self) {
        // cannotConnect_ decides per failure whether an alert is shown first; without the alert
        // the connection-lost handling and reconnect view follow at once.
        if (!self.cannotConnect_.nextShowsAlert()) {
            if (const auto viewer = self.viewer_.get()) viewer->HandleConnectionLost();
            self.ShowReconnectView(ConnectionEndedDef::kConnectionLost);
            return;
        }
        self.DisplayAlertBox(VuLanguage::get("error_"), VuLanguage::get("we_were_unable_to_connect_to_this_pc"),
                             VuLanguage::get("ok"), [weak = self.weak_from_this()](int64_t code) {
                                 const auto held = weak.lock();
                                 // Any code other than the first button leaves the window as it
                                 // is, without the connection-lost handling or the reconnect view.
                                 if (!held || code != kFirstButton) return;
                                 if (const auto viewer = held->viewer_.get()) viewer->HandleConnectionLost();
                                 held->ShowReconnectView(ConnectionEndedDef::kConnectionLost);
                             });
    });
}

// MARK: - Secure-login forms

void ViewerController::showMasterPasswordAuthView() {
    onMain([](ViewerController& self) {
        // authenticationType_ is set before the form is shown, since openPasswordManager later
        // picks its vault screen from it.
        self.authenticationType_ = SecureLoginRules::kMasterPasswordType;
        self.setupLoginForm(SecureLoginRules::Form::MasterPassword);
    });
}

void ViewerController::showRemoteAccountAuthView() {
    onMain([](ViewerController& self) {
        self.authenticationType_ = SecureLoginRules::kRemoteAccountType;
        self.setupLoginForm(SecureLoginRules::Form::RemoteAccount);
    });
}

void ViewerController::showTFACodeAuthView() {
    // The authentication type stays that of the form before.
    onMain([](ViewerController& self) { self.setupLoginForm(SecureLoginRules::Form::TwoFactor); });
}

void ViewerController::setupLoginForm(SecureLoginRules::Form form) {
    using Form = SecureLoginRules::Form;
    // accountForm_ remembers the last master-password or two-factor form, never RemoteAccount, so
    // confirm and hide close the right one; waitingLoginForm_ tracks any waiting form, remote
    // account included.
    if (form != Form::RemoteAccount) accountForm_ = form;
    waitingLoginForm_ = form;
    const SessionPermissions permissions = GetPermissions();
    // The vault button is never offered on the two-factor form; otherwise flavour and the vault
    // permission decide. Form state above is updated even when there is no view.
    const bool vaultButton =
        form != Form::TwoFactor && SecureLoginRules::passwordManagerButtonShown(flavour(), permissions.isVaultDisabled());
    if (!view_) return;
    // For the two-factor form the Lockwell button keeps whatever state the earlier form gave it.
    if (form != Form::TwoFactor) view_->setLockwellButtonEnabled(!permissions.DisableLockwell);
    view_->showLoginForm(form, vaultButton);
}

void ViewerController::HideMasterPasswordView() {
    onMain([](ViewerController& self) {
        // The waiting state is kept when a remote-account form waits, so hiding the
        // master-password form does not lose a pending remote-account sign-in.
        if (self.waitingLoginForm_ != SecureLoginRules::Form::RemoteAccount) self.waitingLoginForm_.reset();
        if (self.view_) self.view_->hideLoginForm(self.accountForm_.value_or(SecureLoginRules::Form::MasterPassword));
    });
}

void ViewerController::HideRemoteAccountView() {
    onMain([](ViewerController& self) {
        // Only a waiting remote-account form is forgotten; a waiting master-password or two-factor
        // form stays recorded.
        if (self.waitingLoginForm_ == SecureLoginRules::Form::RemoteAccount) self.waitingLoginForm_.reset();
        if (self.view_) self.view_->hideLoginForm(SecureLoginRules::Form::RemoteAccount);
    });
}

void ViewerController::accountAuthControllerDidConfirm(std::string secret) {
    // accountForm_ chooses the handler: TwoFactor sends a two-factor code, anything else,
    // including no recorded form, sends a master password.
    const auto form = accountForm_.value_or(SecureLoginRules::Form::MasterPassword);
    if (waitingLoginForm_ != SecureLoginRules::Form::RemoteAccount) waitingLoginForm_.reset();
    if (view_) view_->hideLoginForm(form);
    // With no connection the form is still hidden and the secret still wiped, but nothing is sent.
    if (const auto connection = getVuConn()) {
        if (form == SecureLoginRules::Form::TwoFactor) {
            connection->HandleTFAAuthOkClick(std::move(secret));
        } else {
            connection->HandleMasterPasswordAuthOkClick(std::move(secret));
        }
    }
    // The secret is wiped on every path, whether or not a connection took it.
    parts::wipeSecret(secret);
}

void ViewerController::accountAuthControllerDidCancel() {
    // With no connection a cancel changes nothing: the form stays recorded as waiting.
    const auto connection = getVuConn();
    if (!connection) return;
    waitingLoginForm_.reset();
    connection->HandleMasterPasswordAuthCancelClick();
}

void ViewerController::remoteAccountAuthControllerDidConfirm(std::string username, std::string password) {
    if (waitingLoginForm_ == SecureLoginRules::Form::RemoteAccount) waitingLoginForm_.reset();
    if (view_) view_->hideLoginForm(SecureLoginRules::Form::RemoteAccount);
    if (const auto connection = getVuConn()) {
        connection->HandleRemoteAuthOkClick(std::move(username), std::move(password));
    }
    parts::wipeSecret(username);
    parts::wipeSecret(password);
}

void ViewerController::remoteAccountAuthControllerDidCancel() {
    const auto connection = getVuConn();
    if (!connection) {
        // Unlike the master-password cancel, a remote-account cancel without a connection closes
        // the viewer with code 0.
        handleViewerClose(0);
        return;
    }
    waitingLoginForm_.reset();
    connection->HandleRemoteAuthCancelClick();
}

// User name and login key stay empty when there is no session data or the launch lacks them;
// openVault then refuses the request and says why.
VaultRequest ViewerController::vaultRequest(VaultScreen screen, VaultList list, bool injecting) {
    VaultRequest request;
    request.screen = screen;
    request.list = list;
    request.injecting = injecting;
    request.requestID = getRequestID();
    // The executor is held weakly, so an open vault does not keep the controller alive.
    request.executor = weak_from_this();
    request.injectionKey = getCredentialInjectionKey();
    if (const auto session = sessionData()) {
        const auto launch = session->launch();
        request.username = launch->Username.value_or("");
        request.loginKey = launch->LoginKey.value_or("");
    }
    return request;
}

void ViewerController::openVault(const VaultRequest& request,
                                 std::function<void(const YelmCoordinatorResult&)> onResult) {
    const auto& stores = services_.credentialStores;
    // Without a credential store the request is only logged and onResult is never called.
    if (!stores) {
        log::info("ViewerController::openVault - The credentials vault is not available in this window");
        return;
    }
    // Every vault page needs the technician's user name and login key;
    // without them the button would seem to do nothing, so the technician
    // is told why.
    if (const auto reason = YelmCredentialsStoreModel::unavailableReason({request.username, request.loginKey})) {
        log::error("ViewerController::openVault - The session has no user name or login key for the vault");
        // The reason text comes from unavailableReason, and onResult is never called on this path.
        DisplayAlertBox(yelmVaultText("Secret Vaults"), *reason, VuLanguage::get("ok"), {});
        return;
    }
    stores->openVault(request, std::move(onResult));
}

// A closed sheet brings no result: the sign-in forms then stay as they are
// and send nothing.
void ViewerController::accountAuthControllerDidCallPasswordManager() {
    // This request does not inject, so the chosen password comes back through the callback below
    // and is sent as if typed into the master-password form.
    openVault(vaultRequest(VaultScreen::MasterPasswords, VaultList::MasterPasswords, false),
              [weak = weak_from_this()](const YelmCoordinatorResult& result) {
                  const auto self = weak.lock();
                  const auto connection = self ? self->getVuConn() : nullptr;
                  // The callback stops quietly when the controller is gone, there is no
                  // connection, no result, or the result is not marked as injected.
                  if (!connection || !result || !result->isInjected()) return;
                  // userData must hold a non-null SecretBytes pointer; any other alternative ends
                  // the callback without sending.
                  const auto* text = std::get_if<std::shared_ptr<const noxa::SecretBytes>>(&result->userData);
                  if (!text || !*text) return;
                  // The bytes are turned into a std::string for the connection call, and that
                  // string is wiped afterwards.
                  std::string password(reinterpret_cast<const char*>((*text)->data()), (*text)->size());
                  connection->HandleMasterPasswordAuthOkClick(std::move(password));
                  parts::wipeSecret(password);
              });
}

void ViewerController::remoteAccountAuthControllerDidOpenPasswordManager() {
    openVault(vaultRequest(VaultScreen::OperatingSystemCredentials, VaultList::OperatingSystemCredentials, false),
              [weak = weak_from_this()](const YelmCoordinatorResult& result) {
                  const auto self = weak.lock();
                  const auto connection = self ? self->getVuConn() : nullptr;
                  if (!connection || !result || !result->isInjected()) return;
                  const auto* entity =
                      std::get_if<std::shared_ptr<const YelmDecodedSecretEntity>>(&result->userData);
                  if (!entity || !*entity) return;
                  const auto text = [](const noxa::SecretBytes& bytes) {
                      return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                  };
                  std::string username = text((*entity)->username);
                  std::string password = text((*entity)->password);
                  // Both strings are handed to the remote-account sign-in and then wiped.
                  connection->HandleRemoteAuthOkClick(std::move(username), std::move(password));
                  parts::wipeSecret(username);
                  parts::wipeSecret(password);
              });
}

void ViewerController::openPasswordManager() {
    // The screen follows authenticationType_ from the last show call, the list is always
    // operating-system credentials, and no result callback is given.
    openVault(vaultRequest(SecureLoginRules::passwordManagerScreen(authenticationType_),
                           VaultList::OperatingSystemCredentials, true),
              {});
}

void ViewerController::openSecretNotes() {
    // Secure notes are opened for injection with no result callback.
    openVault(vaultRequest(VaultScreen::SecureNotes, VaultList::SecureNotes, true), {});
}

void ViewerController::handleVaultsOpenRequest() {
    // The unlock fills the administrator-rights form by itself; the result
    // is not used.
    auto request = vaultRequest(VaultScreen::OperatingSystemCredentials, VaultList::OperatingSystemCredentials, true);
    // The carrier is set after vaultRequest because vaultRequest takes no carrier parameter.
    request.carrier = VaultCarrier::ElevationWindow;
    openVault(request, {});
}

void ViewerController::handleLockwellOpenRequest() {
    const auto& stores = services_.credentialStores;
    if (!stores) {
        log::info("ViewerController::handleLockwellOpenRequest - The password manager is not available in this window");
        return;
    }
    // The picker flags come from three states: whether any login form waits, whether an elevation
    // form exists, and whether the password provider is active.
    const auto flags =
        SecureLoginRules::pickerFlags(waitingLoginForm_.has_value(), elevationForm_ != nullptr, passwordManagerActive_);
    LockwellRequest request;
    // Without session data the technician name stays empty, and without a communication manager
    // the client name does.
    if (const auto session = sessionData()) request.technicianUsername = session->launch()->Username.value_or("");
    if (const auto manager = communicationManager()) request.clientName = manager->detailedAppName();
    request.ssoLogin = GetPermissions().EnableLockwellSSOLogin;
    request.loginContext = flags.loginContext;
    request.autoFill = flags.autoFill;
    request.executor = weak_from_this();
    // Picked credentials return through this callback; with the controller gone they are ignored.
    request.credentialsForLogin = [weak = weak_from_this()](const std::string& username, const std::string& password) {
        if (const auto self = weak.lock()) self->didGetCredentialsForLogin(username, password);
    };
    stores->openLockwell(request);
}

void ViewerController::didGetCredentialsForLogin(std::string username, std::string password) {
    using Target = SecureLoginRules::CredentialTarget;
    // The target depends on which login form waits and whether an elevation form exists.
    const Target target = SecureLoginRules::credentialTarget({waitingLoginForm_, elevationForm_ != nullptr});
    switch (target) {
        case Target::RemoteAccountLogin:
            remoteAccountAuthControllerDidConfirm(std::move(username), std::move(password));
            break;
        case Target::MasterPasswordLogin:
            // Only the password is used here; the user name is dropped, and accountForm_ then
            // decides between master password and two-factor code.
            accountAuthControllerDidConfirm(std::move(password));
            break;
        case Target::ElevationForm:
            elevationForm_->setUsername(username, password);
            break;
        // With no target the credentials are still wiped and the picker still closed.
        case Target::None:
            log::info("ViewerController::didGetCredentialsForLogin - No form waits for credentials");
            break;
    }
    parts::wipeSecret(username);
    parts::wipeSecret(password);
    // The picker is closed after every target, None included.
    if (const auto& stores = services_.credentialStores) stores->closeLockwellPicker();
}

void ViewerController::executeSysCmdEx(uint32_t command, const std::string& data) {
    if (const auto hub = viewer()) hub->SendSystemCommandEx(command, data, false);
}

InjectionStatus ViewerController::unlockWithUsername(CredentialRoad road, std::string_view username,
                                                     std::string_view password, std::optional<noxa::ByteView> key) {
    // Targets are built at call time, so the elevation form state of that moment decides whether a
    // form can be filled.
    return CredentialInjection::unlock(road, username, password, key, injectionTargets());
}

std::optional<noxa::Bytes> ViewerController::getCredentialInjectionKey() {
    const auto connection = getVuConn();
    // The key is empty when there is no connection.
    return connection ? connection->passwordManagerSecret() : std::nullopt;
}

void ViewerController::addEvent(int32_t type, const std::string& text, int32_t intValue, double doubleValue,
                                std::chrono::system_clock::time_point date) {
    // The type is cast to uint32_t, so a negative type becomes a large unsigned value.
    AddEvent(static_cast<uint32_t>(type), text, intValue, doubleValue, date);
}

CredentialInjection::Targets ViewerController::injectionTargets() {
    CredentialInjection::Targets targets;
    // fillForm is set only while an elevation form exists; otherwise it stays empty.
    if (const auto form = elevationForm_) {
        targets.fillForm = [form](const std::string& username, const std::string& password) {
            form->setUsername(username, password);
        };
    }
    // send captures this without a weak guard, so these targets must not be used after the
    // controller is gone.
    targets.send = [this](uint32_t command, const std::string& data) { executeSysCmdEx(command, data); };
    return targets;
}

void ViewerController::didProviderStatusChanged(bool active) {
    // The flag is stored first because applyVaultAccess reads it.
    passwordManagerActive_ = active;
    applyVaultAccess();
    if (const auto& stores = services_.credentialStores) stores->setLockwellAutoFill(active);
}

void ViewerController::applyVaultAccess() {
    if (!view_) return;
    // The same access decision enables both the vault button and the Secure Notes menu item.
    const bool access = SecureLoginRules::vaultButtonEnabled(passwordManagerActive_, flavour());
    view_->setVaultButtonEnabled(access);
    view_->setMenuBarItemEnabled(MenuBarRules::entryFor(MenuBarRules::Handler::OpenSecureNotes)->name, access);
}

void ViewerController::didQuilChecksReturnWithResult(MonitoringCheckOutcome outcome) {
    // This goes through DisplayAlertBox, so nothing appears when the result text is empty.
    DisplayAlertBox("Warning...", monitoringCheckResultText(outcome), VuLanguage::get("ok"), {});
}

}  // namespace viewer
