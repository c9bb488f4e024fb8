/*
 * Wires the add-secret flow. The view-model wrapper forwards add() and, on success, stores or
 * clears the vault password in the vaults model. The coordinator binds the view's close and done
 * actions to a one-shot choice, presents the view, and once a choice is made runs dismiss before
 * ending with the edit result. lookOfSecretEditForm derives the form's enabled states and error
 * mark from the current and previous view state.
 */
#include "viewer/vault/YelmAddSecretCoordinator.h"

namespace viewer {

YelmAddSecretViewModel::YelmAddSecretViewModel(std::shared_ptr<YelmAddSecretViewModelProtocol> viewModel,
                                               std::shared_ptr<YelmVaultsStoreModel> vaultsModel,
                                               const YelmVaultPasswordState& passwordState, YelmVaultEntity vault)
    : viewModel_(std::move(viewModel)), vaultsModel_(std::move(vaultsModel)), vault_(std::move(vault)) {
    // The password state is pushed into the wrapped model at construction, before any add can run.
    viewModel_->setVaultPasswordState(passwordState);
}

platform::AsyncTask<std::optional<std::string>> YelmAddSecretViewModel::add() {
    platform::AsyncSource<std::optional<std::string>> source;
    // The continuation runs on the completing thread and holds shared pointers, so the models stay
    // alive until add finishes.
    viewModel_->add().then(platform::immediateExecutor(),
                           [model = viewModel_, vaults = vaultsModel_, uid = vault_.uid, source](const auto& outcome) {
                               // Nothing is stored on failure or when no vaults model was given.
                               if (outcome.succeeded() && vaults) {
                                   const auto state = model->vaultPasswordState();
                                   // A stored password is saved under the vault's uid; otherwise
                                   // nullopt is stored for that uid.
                                   if (state.isVaultPasswordStored()) {
                                       vaults->storePassword(textOf(state.password), uid);
                                   } else {
                                       vaults->storePassword(std::nullopt, uid);
                                   }
                               }
                               // The outcome is forwarded whether or not it succeeded;
                               // trySetOutcome ignores any later set.
                               source.trySetOutcome(outcome);
                           });
    return source.task();
}

YelmAddSecretCoordinator::YelmAddSecretCoordinator(std::shared_ptr<YelmSecretEditView> viewController,
                                                   std::shared_ptr<YelmAddSecretViewModelProtocol> viewModel,
                                                   Presenter present, Presenter dismiss)
    : viewController_(std::move(viewController)),
      viewModel_(std::move(viewModel)),
      present_(std::move(present)),
      dismiss_(std::move(dismiss)) {}

std::optional<YelmCoordinatorTask> YelmAddSecretCoordinator::start() {
    platform::AsyncSource<YelmCoordinatorResult> choice;
    auto result = std::make_shared<YelmSecretEditCoordinatorResult>();
    const std::weak_ptr<YelmAddSecretViewModelProtocol> model = viewModel_;
    const std::weak_ptr<YelmSecretEditView> view = viewController_;
    // Close resolves the choice with nothing, but the ended task below still answers the shared
    // result, with added left false.
    viewController_->setClose([choice] { choice.trySetValue(std::nullopt); });
    // The model is held weakly; a failed add leaves the choice open, so the user can retry or
    // close.
    viewController_->setDone([model, choice, result] {
        const auto held = model.lock();
        if (!held) return;
        held->add().then(platform::immediateExecutor(), [choice, result](const auto& outcome) {
            if (!outcome.succeeded()) return;
            result->added = true;
            choice.trySetValue(*result);
        });
    });
    // The view is captured weakly, so the model's callback does not keep the view alive.
    viewModel_->setStateUpdated([view](const YelmAddSecretViewState& state) {
        if (const auto held = view.lock()) held->applyViewState(state);
    });
    // shared_from_this needs the coordinator to be owned by a shared_ptr before start is called.
    const std::weak_ptr<YelmAddSecretCoordinator> weak =
        std::static_pointer_cast<YelmAddSecretCoordinator>(shared_from_this());
    const auto shown = [weak] {
        if (const auto self = weak.lock()) {
            self->viewModel_->updateState();
            self->bindFormData();
        }
    };
    // The presenter gets the callback to run once the view is shown; without a presenter it runs
    // at once.
    if (present_) {
        present_(shown);
    } else {
        shown();
    }

    platform::AsyncSource<YelmCoordinatorResult> ended;
    // Any choice, close or done, leads to dismiss and then ends with the shared result, which done
    // has already marked as added.
    choice.task().then(platform::immediateExecutor(), [dismiss = dismiss_, ended, result](const auto&) {
        const auto finish = [ended, result] { ended.trySetValue(*result); };
        if (dismiss) {
            dismiss(finish);
        } else {
            finish();
        }
    });
    return ended.task();
}

YelmSecretEditLook lookOfSecretEditForm(const std::optional<YelmAddSecretViewState>& previous,
                                        const YelmAddSecretViewState& state, size_t typedPasswordLength) {
    YelmSecretEditLook look;
    look.fillVaultPassword = state.isVaultPasswordStored();
    // Done needs a valid form and a typed password of at least kMinimumVaultPasswordLength.
    look.doneEnabled = state.formState.formValid && typedPasswordLength >= kMinimumVaultPasswordLength;
    // Only the update that switches loading on counts, not a repeated loading state.
    const bool entersLoading = state.formState.loading && !(previous && previous->formState.loading);
    look.inputsEnabled = !state.formState.completed && !state.formState.loading;
    // Previous not loading and state loading disables both; a second loading update gives the
    // inputs back and leaves done to the rule above.
    if (entersLoading) {
        look.inputsEnabled = false;
        look.doneEnabled = false;
    } else {
        // Any other update gives the text fields back; the done button
        // keeps its own rule.
        look.inputsEnabled = true;
    }
    const auto& before = previous ? previous->error : std::nullopt;
    // The mark is set only for an error that differs from the previous one; the same error again,
    // or no error, clears it.
    look.errorMark = state.error && !sameError(state.error, before) ? YelmSecretEditLook::ErrorMark::Mark
                                                                    : YelmSecretEditLook::ErrorMark::Clear;
    return look;
}

}  // namespace viewer
