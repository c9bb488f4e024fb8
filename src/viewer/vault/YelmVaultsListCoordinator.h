#pragma once

#include <functional>
#include <memory>
#include <string>

#include "viewer/vault/YelmVaultsListScenarios.h"

namespace viewer {

// The list's view as its coordinator drives it; the widgets implement it.
class YelmVaultsListView {
public:
    // What the view runs on the technician's actions.
    struct Actions {
        std::function<void()> close;
        std::function<void(bool store)> cacheVaultsCheck;
        std::function<void(const YelmSelectedVault&)> newSecret;
        std::function<void(const YelmSelectedVault&, const YelmVaultSecretEntity&)> injectSecret;
        std::function<void(const YelmVaultTreeItem&)> didSelectItem;
        std::function<void(const std::string& text)> vaultPasswordChanged;
    };

    virtual ~YelmVaultsListView() = default;
    virtual void setScenario(const YelmVaultsListViewScenario& scenario) = 0;
    virtual void setDefaultAction(const std::string& title) = 0;
    virtual void setActions(Actions actions) = 0;
    virtual void applyViewState(const YelmCredentialsStoreListViewState& state) = 0;
};

// Wires the list's view, its view model, the list scenario and the
// follow-up screens; its task ends with nothing when the technician closes
// the list, or with the result of the first successful insert.
//
// Threads: main thread only.
class YelmVaultsListCoordinator final : public YelmViewControllerCoordinator {
public:
    YelmVaultsListCoordinator(std::shared_ptr<YelmCredentialsStoreDependency> dependency,
                              std::shared_ptr<YelmVaultsListView> view);

    void setCoordinatorScenario(std::shared_ptr<YelmVaultsListCoordinatorScenario> scenario);
    std::optional<YelmCoordinatorTask> start() override;

    const std::shared_ptr<YelmVaultsListView>& viewController() const { return view_; }
    const std::shared_ptr<YelmVaultsListViewModel>& listViewModel() const { return listViewModel_; }

private:
    void applyState();

    const std::shared_ptr<YelmCredentialsStoreDependency> dependency_;
    const std::shared_ptr<YelmVaultsListView> view_;
    std::shared_ptr<YelmVaultsListCoordinatorScenario> scenario_;
    std::shared_ptr<YelmVaultsListViewModel> listViewModel_;
    YelmCredentialsStoreListViewState viewState_;
};

}  // namespace viewer
