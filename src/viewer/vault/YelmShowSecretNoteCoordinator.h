#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "viewer/vault/YelmInjectSecretViewModel.h"

namespace viewer {

// The sheet that shows an opened note, as its coordinator drives it.
class YelmSecretNoteView {
public:
    virtual ~YelmSecretNoteView() = default;
    // Run by the sheet's close button.
    virtual void setClose(std::function<void()> close) = 0;
    // Shows the state's note text when it holds one; leaves the view as it
    // is otherwise.
    virtual void applyViewState(const YelmInjectSecretViewState& state) = 0;
};

// One press of the notes list's view button: opens the note through the
// inject view model and shows it in a sheet over the list until the sheet
// is closed. Ends with nothing in every case (a failure shows no sheet;
// the list shows the error), so the list stays open.
//
// Threads: main thread only.
class YelmShowSecretNoteCoordinator final : public YelmInjectSecretCoordinatorProtocol {
public:
    // Makes the note sheet, shows it and hands it to the completion.
    using Present = std::function<void(std::function<void(std::shared_ptr<YelmSecretNoteView>)> completion)>;
    // Removes the sheet that `Present` made, then runs the completion.
    using Dismiss = std::function<void(std::function<void()> completion)>;

    struct Sheet {
        Present present;
        Dismiss dismiss;
    };

    YelmShowSecretNoteCoordinator(std::shared_ptr<YelmInjectSecretViewModel> viewModel, Sheet sheet);

    std::optional<YelmCoordinatorTask> start() override;
    void setInjectStateUpdated(std::function<void(const YelmInjectSecretViewState&)> stateUpdated) override {
        inject_->setInjectStateUpdated(std::move(stateUpdated));
    }

private:
    const std::shared_ptr<YelmInjectSecretViewModel> viewModel_;
    const std::shared_ptr<YelmInjectSecretCoordinator> inject_;
    const Present present_;
    const Dismiss dismiss_;
};

// The notes list's view screen: a note coordinator over a new inject view
// model with the note scenario and a new sheet (`makeSheet`) for each press.
std::function<std::shared_ptr<YelmViewControllerCoordinator>(const YelmSelectedVault&, const YelmVaultSecretEntity&)>
makeShowSecretNoteScreen(std::shared_ptr<YelmCredentialsStore> model, std::shared_ptr<YelmVaultsStoreModel> vaultsModel,
                         std::function<YelmShowSecretNoteCoordinator::Sheet()> makeSheet);

}  // namespace viewer
