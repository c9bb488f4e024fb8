/*
 * Runs the vault list screen. start resets the applied state, wires the view's actions to the list
 * view model and to follow-up coordinators made by the scenario, then starts the first load.
 * Updates from the view model and from an insert coordinator are merged into one combined state,
 * which applyState hands to the view. The returned task ends with nothing when the list closes, or
 * with the result of a child that reports an injected secret. setCoordinatorScenario must run
 * before start, because it picks the view model.
 */
#include "viewer/vault/YelmVaultsListCoordinator.h"

#include "noxautils/log/Log.h"

namespace viewer {

YelmVaultsListCoordinator::YelmVaultsListCoordinator(std::shared_ptr<YelmCredentialsStoreDependency> dependency,
                                                     std::shared_ptr<YelmVaultsListView> view)
    : dependency_(std::move(dependency)), view_(std::move(view)) {}

void YelmVaultsListCoordinator::setCoordinatorScenario(std::shared_ptr<YelmVaultsListCoordinatorScenario> scenario) {
    scenario_ = std::move(scenario);
    if (!scenario_) return;
    // The view model depends on the scenario's secret type, so a new scenario also brings a new
    // view model; without a dependency container it stays null and start fails.
    listViewModel_ = dependency_ ? dependency_->vaultsListViewModel(scenario_->credentialsType()) : nullptr;
    if (view_) view_->setScenario(scenario_->viewScenario());
}

void YelmVaultsListCoordinator::applyState() {
    if (view_) view_->applyViewState(viewState_);
}

std::optional<YelmCoordinatorTask> YelmVaultsListCoordinator::start() {
    platform::AsyncSource<YelmCoordinatorResult> source;
    viewState_ = YelmCredentialsStoreListViewState{};
    // If any of the three is missing, the task ends at once with nothing rather than leaving the
    // caller waiting.
    if (!view_ || !listViewModel_ || !scenario_) {
        noxa::log::error("YelmVaultsListCoordinator::start - The list has no view, view model or scenario");
        source.trySetValue(std::nullopt);
        return source.task();
    }
    // The closures hold weak pointers, so the view, which keeps the actions, does not keep this
    // coordinator or the view model alive.
    const std::weak_ptr<YelmVaultsListCoordinator> weak =
        std::static_pointer_cast<YelmVaultsListCoordinator>(shared_from_this());
    const std::weak_ptr<YelmVaultsListViewModel> model = listViewModel_;
    const auto load = [model] {
        const auto held = model.lock();
        return held ? held->load() : platform::AsyncTask<platform::Done>::cancelled();
    };

    YelmVaultsListView::Actions actions;
    actions.close = [source] { source.trySetValue(std::nullopt); };
    actions.didSelectItem = [model](const YelmVaultTreeItem& item) {
        if (const auto held = model.lock()) held->itemSelected(item);
    };
    actions.newSecret = [weak, load](const YelmSelectedVault& vault) {
        const auto self = weak.lock();
        if (!self) return;
        const auto child = self->scenario_->newSecretFor(vault);
        if (!child) return;
        // After an add form ends, the list reloads only when the form reports an added secret; a
        // failed or cancelled form leaves the list as it is.
        self->coordinateTo(child).then(platform::immediateExecutor(), [load](const auto& outcome) {
            if (outcome.succeeded() && *outcome.value && (*outcome.value)->isAdded()) load();
        });
    };
    actions.injectSecret = [weak, source](const YelmSelectedVault& vault, const YelmVaultSecretEntity& secret) {
        const auto self = weak.lock();
        if (!self) return;
        const auto child = self->scenario_->injectSecretFor(vault, secret);
        if (!child) return;
        // Only coordinators of the inject protocol publish insert states; their updates go into
        // injectState beside the list state, so the view gets both in one state.
        if (const auto inject = std::dynamic_pointer_cast<YelmInjectSecretCoordinatorProtocol>(child)) {
            inject->setInjectStateUpdated([weak](const YelmInjectSecretViewState& state) {
                if (const auto held = weak.lock()) {
                    held->viewState_.injectState = state;
                    held->applyState();
                }
            });
        }
        // Only an injected result ends this task; a failed, cancelled or shown-only outcome keeps
        // the list open.
        self->coordinateTo(child).then(platform::immediateExecutor(), [source](const auto& outcome) {
            if (outcome.succeeded() && *outcome.value && (*outcome.value)->isInjected()) {
                source.trySetValue(*outcome.value);
            }
        });
    };
    // This is set before load() runs, so the loading state that load publishes at once reaches the
    // view.
    listViewModel_->setStateUpdated([weak](const YelmVaultsListViewState& state) {
        if (const auto held = weak.lock()) {
            held->viewState_.listState = state;
            held->applyState();
        }
    });
    actions.vaultPasswordChanged = [model](const std::string& text) {
        if (const auto held = model.lock()) held->vaultPasswordUpdated(text);
    };
    actions.cacheVaultsCheck = [model](bool store) {
        if (const auto held = model.lock()) held->storeVaultPassword(store);
    };
    view_->setActions(std::move(actions));
    load();
    return source.task();
}

}  // namespace viewer
