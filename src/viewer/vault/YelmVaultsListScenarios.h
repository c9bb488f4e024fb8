#pragma once

#include <memory>
#include <string>

#include "viewer/vault/YelmCredentialsStoreScreenDescription.h"
#include "viewer/vault/YelmVaultsListViewModel.h"
#include "viewer/vault/YelmViewControllerCoordinator.h"

namespace viewer {

// What the list's view shows of its secret kind: the action button's title
// and the secrets' image.
struct YelmVaultsListViewScenario {
    // Language key of the action button's title.
    std::string optionsTitleKey;
    // Name of the image of the secret rows.
    std::string secretImageName;
    // The master-password list may inject (read by nothing yet).
    bool injectingSupported = false;

    static YelmVaultsListViewScenario credentials();
    static YelmVaultsListViewScenario notes();
    static YelmVaultsListViewScenario masterPasswords(bool injectingSupported);
};

// What the vault list needs of the vault's dependency container.
class YelmCredentialsStoreDependency {
public:
    virtual ~YelmCredentialsStoreDependency() = default;
    // A new list view model over the vault pages for secrets of the type.
    virtual std::shared_ptr<YelmVaultsListViewModel> vaultsListViewModel(YelmSecretType type) = 0;
    virtual std::shared_ptr<YelmVaultsStoreModel> vaultsStoreModel() const = 0;
};

// A coordinator whose view model publishes insert states to the list.
class YelmInjectSecretCoordinatorProtocol : public YelmViewControllerCoordinator {
public:
    virtual void setInjectStateUpdated(std::function<void(const YelmInjectSecretViewState&)> stateUpdated) = 0;
};

// The list's kind of secret and its follow-up screens.
class YelmVaultsListCoordinatorScenario {
public:
    virtual ~YelmVaultsListCoordinatorScenario() = default;
    virtual YelmVaultsListViewScenario viewScenario() const = 0;
    virtual YelmSecretType credentialsType() const = 0;
    // The coordinator of the add form for the vault; none where no form
    // exists.
    virtual std::shared_ptr<YelmViewControllerCoordinator> newSecretFor(const YelmSelectedVault& vault) = 0;
    // The coordinator that inserts or shows the secret; none where no such
    // screen exists.
    virtual std::shared_ptr<YelmViewControllerCoordinator> injectSecretFor(const YelmSelectedVault& vault,
                                                                           const YelmVaultSecretEntity& secret) = 0;
};

// The three list scenarios. Their add, insert and note screens are made by
// the factories given; a scenario without one offers nothing there.
struct YelmListScenarioScreens {
    std::function<std::shared_ptr<YelmViewControllerCoordinator>(const YelmSelectedVault&)> newSecret;
    std::function<std::shared_ptr<YelmViewControllerCoordinator>(const YelmSelectedVault&,
                                                                 const YelmVaultSecretEntity&)>
        injectSecret;
};

class YelmVaultsListScenario final : public YelmVaultsListCoordinatorScenario {
public:
    YelmVaultsListScenario(YelmSecretType type, YelmVaultsListViewScenario view, YelmListScenarioScreens screens)
        : type_(type), view_(std::move(view)), screens_(std::move(screens)) {}

    static std::shared_ptr<YelmVaultsListScenario> credentials(YelmListScenarioScreens screens = {});
    static std::shared_ptr<YelmVaultsListScenario> notes(YelmListScenarioScreens screens = {});
    static std::shared_ptr<YelmVaultsListScenario> masterPasswords(bool injectingSupported,
                                                                   YelmListScenarioScreens screens = {});

    YelmVaultsListViewScenario viewScenario() const override { return view_; }
    YelmSecretType credentialsType() const override { return type_; }
    std::shared_ptr<YelmViewControllerCoordinator> newSecretFor(const YelmSelectedVault& vault) override;
    std::shared_ptr<YelmViewControllerCoordinator> injectSecretFor(const YelmSelectedVault& vault,
                                                                   const YelmVaultSecretEntity& secret) override;

private:
    const YelmSecretType type_;
    const YelmVaultsListViewScenario view_;
    const YelmListScenarioScreens screens_;
};

}  // namespace viewer
