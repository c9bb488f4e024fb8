/*
 * Builds the three list scenarios. Each pairs a secret type with its view's button-title key, row
 * image and inject flag, and hands out follow-up coordinators from the screen factories the caller
 * supplied. Only the master-password scenario takes the inject flag from its caller; the other two
 * fix it to false.
 */
#include "viewer/vault/YelmVaultsListScenarios.h"

#include "noxautils/log/Log.h"

namespace viewer {

YelmVaultsListViewScenario YelmVaultsListViewScenario::credentials() {
    return {"secret-vault.button.title.insert", "secure_login", false};
}

// Notes use the "view" button title; credentials and master passwords both use "insert".
YelmVaultsListViewScenario YelmVaultsListViewScenario::notes() {
    return {"secret-vault.button.title.view", "secure_note", false};
}

YelmVaultsListViewScenario YelmVaultsListViewScenario::masterPasswords(bool injectingSupported) {
    return {"secret-vault.button.title.insert", "master_password", injectingSupported};
}

std::shared_ptr<YelmVaultsListScenario> YelmVaultsListScenario::credentials(YelmListScenarioScreens screens) {
    return std::make_shared<YelmVaultsListScenario>(kSecretTypeOSCredentials, YelmVaultsListViewScenario::credentials(),
                                                    std::move(screens));
}

std::shared_ptr<YelmVaultsListScenario> YelmVaultsListScenario::notes(YelmListScenarioScreens screens) {
    return std::make_shared<YelmVaultsListScenario>(kSecretTypeSecureNote, YelmVaultsListViewScenario::notes(),
                                                    std::move(screens));
}

std::shared_ptr<YelmVaultsListScenario> YelmVaultsListScenario::masterPasswords(bool injectingSupported,
                                                                               YelmListScenarioScreens screens) {
    return std::make_shared<YelmVaultsListScenario>(
        kSecretTypeMasterPassword, YelmVaultsListViewScenario::masterPasswords(injectingSupported), std::move(screens));
}

std::shared_ptr<YelmViewControllerCoordinator> YelmVaultsListScenario::newSecretFor(const YelmSelectedVault& vault) {
    // A missing factory is logged and gives null, which the list coordinator treats as no action;
    // the secret type is logged as its decimal code.
    if (!screens_.newSecret) {
        noxa::log::info("YelmVaultsListScenario::newSecretFor - No add form for secrets of type {}", type_);
        return nullptr;
    }
    return screens_.newSecret(vault);
}

std::shared_ptr<YelmViewControllerCoordinator> YelmVaultsListScenario::injectSecretFor(
    const YelmSelectedVault& vault, const YelmVaultSecretEntity& secret) {
    // As with the add form, a scenario built without an inject factory offers no insert or show
    // screen.
    if (!screens_.injectSecret) {
        noxa::log::info("YelmVaultsListScenario::injectSecretFor - No screen for secrets of type {}", type_);
        return nullptr;
    }
    return screens_.injectSecret(vault, secret);
}

}  // namespace viewer
