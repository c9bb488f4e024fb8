#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "viewer/vault/YelmSecretEditState.h"
#include "viewer/vault/YelmVaultsStoreModel.h"
#include "viewer/vault/YelmViewControllerCoordinator.h"

namespace viewer {

// The face of every add form's view model.
class YelmAddSecretViewModelProtocol {
public:
    virtual ~YelmAddSecretViewModelProtocol() = default;
    // Publishes the current state.
    virtual void updateState() = 0;
    // Saves the secret; the result is the new secret's uid, when the answer
    // named one.
    virtual platform::AsyncTask<std::optional<std::string>> add() = 0;
    virtual void formUpdated(const YelmSecretFormData& formData) = 0;
    virtual void setStateUpdated(std::function<void(const YelmAddSecretViewState&)> stateUpdated) = 0;
    virtual YelmVaultPasswordState vaultPasswordState() const = 0;
    virtual void setVaultPasswordState(const YelmVaultPasswordState& state) = 0;
};

// Wraps a form's view model and, after a successful add, keeps the vault
// password in the process-wide table when the keep flag is set, or removes
// any kept one when it is not. A failed add touches nothing.
class YelmAddSecretViewModel final : public YelmAddSecretViewModelProtocol {
public:
    YelmAddSecretViewModel(std::shared_ptr<YelmAddSecretViewModelProtocol> viewModel,
                           std::shared_ptr<YelmVaultsStoreModel> vaultsModel, const YelmVaultPasswordState& passwordState,
                           YelmVaultEntity vault);

    void updateState() override { viewModel_->updateState(); }
    platform::AsyncTask<std::optional<std::string>> add() override;
    void formUpdated(const YelmSecretFormData& formData) override { viewModel_->formUpdated(formData); }
    void setStateUpdated(std::function<void(const YelmAddSecretViewState&)> stateUpdated) override {
        viewModel_->setStateUpdated(std::move(stateUpdated));
    }
    YelmVaultPasswordState vaultPasswordState() const override { return viewModel_->vaultPasswordState(); }
    void setVaultPasswordState(const YelmVaultPasswordState& state) override {
        viewModel_->setVaultPasswordState(state);
    }

private:
    const std::shared_ptr<YelmAddSecretViewModelProtocol> viewModel_;
    const std::shared_ptr<YelmVaultsStoreModel> vaultsModel_;
    const YelmVaultEntity vault_;
};

// An add form as its coordinator drives it; the widgets implement it.
class YelmSecretEditView {
public:
    virtual ~YelmSecretEditView() = default;
    // Run by the cancel and done buttons.
    virtual void setClose(std::function<void()> close) = 0;
    virtual void setDone(std::function<void()> done) = 0;
    virtual void applyViewState(const YelmAddSecretViewState& state) = 0;
};

// Shows an add form as a sheet and ends, once the sheet is gone, with a
// result whose `added` tells whether a secret was saved (NO after cancel).
//
// Threads: main thread only.
class YelmAddSecretCoordinator : public YelmViewControllerCoordinator {
public:
    // Shows or removes the form, then runs the completion.
    using Presenter = std::function<void(std::function<void()> completion)>;

    YelmAddSecretCoordinator(std::shared_ptr<YelmSecretEditView> viewController,
                             std::shared_ptr<YelmAddSecretViewModelProtocol> viewModel, Presenter present,
                             Presenter dismiss);

    std::optional<YelmCoordinatorTask> start() override;

protected:
    // Connects the form's fields to its data; each form's own.
    virtual void bindFormData() {}

    const std::shared_ptr<YelmSecretEditView> viewController_;
    const std::shared_ptr<YelmAddSecretViewModelProtocol> viewModel_;

private:
    const Presenter present_;
    const Presenter dismiss_;
};

// What an add form shows for one state, worked out without a window.
struct YelmSecretEditLook {
    bool doneEnabled = false;
    bool inputsEnabled = false;
    // The vault password field is filled from the state (keep flag set).
    bool fillVaultPassword = false;
    enum class ErrorMark { Mark, Clear };
    ErrorMark errorMark = ErrorMark::Clear;
};

// `typedPasswordLength`: characters in the vault password field after the
// state's texts were shown.
YelmSecretEditLook lookOfSecretEditForm(const std::optional<YelmAddSecretViewState>& previous,
                                        const YelmAddSecretViewState& state, size_t typedPasswordLength);

}  // namespace viewer
