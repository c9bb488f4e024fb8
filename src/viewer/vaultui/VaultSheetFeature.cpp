/*
 * Opens the secret-vault flow on a session window. From the request it builds the vault's
 * dependency container, a sheet over the window that asked, and a credentials-store coordinator
 * whose list scenario depends on the requested list and on whether the opener injects. The
 * coordinator runs under a fresh root coordinator that the feature keeps, and the outcome reaches
 * the caller's callback. The password-manager calls go to the injected services when these are
 * set. The sheet is held only weakly.
 */
#include "viewer/vaultui/VaultSheetFeature.h"

#include <QApplication>

#include "noxautils/log/Log.h"
#include "viewer/vault/YelmCredentialsStoreDependencyContainer.h"
#include "viewer/vault/YelmInjectSecretViewModel.h"
#include "viewer/vault/YelmShowSecretNoteCoordinator.h"
#include "viewer/vaultui/YelmAddSecretViewControllers.h"
#include "viewer/vaultui/YelmShowSecretNoteViewController.h"
#include "viewer/vaultui/YelmVaultSheet.h"

namespace viewer {

namespace {

// The list of the opener with its add form and insert screen: credentials
// are unlocked into the remote computer by the injecting openers and handed
// back decoded to the remote-account form; master passwords go back decoded
// to their form. Notes open in a sheet over the vault window.
std::shared_ptr<YelmVaultsListCoordinatorScenario> scenarioFor(
    VaultList list, bool injecting, const YelmCredentialsStoreDependencyContainer& dependency,
    const std::weak_ptr<QtYelmVaultSheet>& sheet, const YelmVaultsListViewController::Language& language) {
    // The sheet is looked up each time the function is called. Screens built now therefore reach
    // whatever window the sheet has at that moment, and they get null once the sheet is gone.
    const std::function<QWidget*()> vaultWindow = [sheet]() -> QWidget* {
        const auto held = sheet.lock();
        return held ? held->window() : nullptr;
    };
    // Pairs an add screen of the given type with an insert screen driven by the given scenario. It
    // captures the dependency and the window lookup by reference, so it is only used inside this
    // call.
    const auto screens = [&](YelmSecretType type, std::shared_ptr<YelmInjectSecretViewModelScenario> scenario) {
        return YelmListScenarioScreens{
            makeAddSecretScreen(type, dependency, vaultWindow, language),
            makeInjectSecretScreen(dependency.credentialsListModel(), dependency.vaultsStoreModel(),
                                   std::move(scenario))};
    };
    switch (list) {
        case VaultList::SecureNotes:
            // Notes get no insert scenario; their second screen shows the note in a sheet over the
            // vault window.
            return YelmVaultsListScenario::notes(YelmListScenarioScreens{
                makeAddSecretScreen(kSecretTypeSecureNote, dependency, vaultWindow, language),
                makeShowSecretNoteScreen(dependency.credentialsListModel(), dependency.vaultsStoreModel(),
                                         [vaultWindow, language] { return noteSheetOver(vaultWindow, language); })});
        case VaultList::MasterPasswords:
            // Master passwords always use the decoding view model, whatever the injecting flag
            // says.
            return YelmVaultsListScenario::masterPasswords(
                true, screens(kSecretTypeMasterPassword, std::make_shared<YelmDecodeMasterPasswordViewModel>()));
        case VaultList::OperatingSystemCredentials:
            // OS credentials fall through to the choice between injecting and decoding below.
            break;
    }
    if (injecting) {
        return YelmVaultsListScenario::credentials(
            screens(kSecretTypeOSCredentials,
                    std::make_shared<YelmInjectSecretPasswordViewModel>(dependency.credentialsListModel())));
    }
    return YelmVaultsListScenario::credentials(
        screens(kSecretTypeOSCredentials, std::make_shared<YelmDecodeSecretPasswordViewModel>()));
}

}  // namespace

QWidget* VaultSheetFeature::carryingWindow(VaultCarrier carrier) const {
    // Any other carrier uses the session window. The elevation carrier also falls back to it when
    // no window is active or when the session window itself is in front.
    if (carrier == VaultCarrier::ElevationWindow) {
        // The administrator-rights window asked: it is the window in front.
        if (QWidget* active = QApplication::activeWindow(); active && active != sessionWindow_) return active;
    }
    return sessionWindow_;
}

void VaultSheetFeature::openVault(const VaultRequest& request,
                                  std::function<void(const YelmCoordinatorResult&)> onResult) {
    std::optional<noxa::ByteView> key;
    // With no key in the request, the container receives none.
    if (request.injectionKey) key = noxa::ByteView(*request.injectionKey);
    std::shared_ptr<YelmCredentialsStoreDependencyContainer> dependency =
        YelmCredentialsStoreDependencyContainer::initWithViewerRequestID(
            request.requestID, YelmUserAccount{request.username, request.loginKey}, request.executor, key,
            services_.languageCode ? services_.languageCode() : std::string());
    // When the container cannot be built, the method logs and returns, and onResult is never
    // called.
    if (!dependency) {
        noxa::log::error("VaultSheetFeature::openVault - The vault cannot be read for this session");
        return;
    }
    auto sheet = std::make_shared<QtYelmVaultSheet>(carryingWindow(request.carrier), services_.language);
    // A new opening replaces the weak reference to any earlier sheet.
    sheet_ = sheet;
    const auto description =
        YelmCredentialsStoreScreenDescription::composedFromScreenType(static_cast<uint32_t>(request.screen),
                                                                      services_.language);
    // The scenario is built once here; the factory ignores its arguments and hands back that same
    // scenario on every call.
    auto coordinator = std::make_shared<YelmCredentialsStoreCoordinator>(
        dependency,
        [scenario = scenarioFor(request.list, request.injecting, *dependency, sheet, services_.language)](
            const std::shared_ptr<YelmVaultsListView>&, const std::shared_ptr<YelmCredentialsStoreDependency>&) {
            return scenario;
        },
        description, sheet);
    // A new root replaces the previous one, so this feature no longer holds the earlier opening's
    // root or the children in its table.
    credentialsRootCoordinator_ = std::make_shared<YelmViewControllerCoordinator>();
    credentialsRootCoordinator_->coordinateTo(coordinator).then(
        platform::immediateExecutor(), [onResult = std::move(onResult)](const auto& outcome) {
            // A failed outcome is reported as nothing (closed), and a missing callback is skipped.
            if (onResult) onResult(outcome.succeeded() ? *outcome.value : std::nullopt);
        });
}

void VaultSheetFeature::openLockwell(const LockwellRequest& request) {
    // Without the service, the request is only logged.
    if (services_.openLockwell) {
        services_.openLockwell(request, sessionWindow_);
        return;
    }
    noxa::log::info("VaultSheetFeature::openLockwell - The password manager is not available in this window");
}

QtYelmVaultSheet* VaultSheetFeature::sheet() const {
    const auto held = sheet_.lock();
    // Returns null once the sheet is gone, has no window, or its window is hidden.
    return held && held->window() && held->window()->isVisible() ? held.get() : nullptr;
}

}  // namespace viewer
