/*
 * Runs one note-view press: the inject coordinator opens the secret, and a result carrying user
 * data is handed to a presented sheet. Closing the sheet, a failure, an empty result or a missing
 * presenter completes `closed`. That in turn dismisses the sheet when a dismisser is given and
 * then completes `ended`, the task returned to the list. The factory builds a new view model and
 * sheet for each press.
 */
#include "viewer/vault/YelmShowSecretNoteCoordinator.h"

namespace viewer {

YelmShowSecretNoteCoordinator::YelmShowSecretNoteCoordinator(std::shared_ptr<YelmInjectSecretViewModel> viewModel,
                                                             Sheet sheet)
    : viewModel_(std::move(viewModel)),
      inject_(std::make_shared<YelmInjectSecretCoordinator>(viewModel_)),
      present_(std::move(sheet.present)),
      dismiss_(std::move(sheet.dismiss)) {}

std::optional<YelmCoordinatorTask> YelmShowSecretNoteCoordinator::start() {
    platform::AsyncSource<YelmCoordinatorResult> closed;
    platform::AsyncSource<YelmCoordinatorResult> ended;
    const auto task = inject_->start();
    // The inject coordinator started nothing, so the press ends at once with nothing and no sheet.
    if (!task) return YelmCoordinatorTask::fromValue(std::nullopt);
    // The view model already forgot the opened secret and the vault
    // password; the result's copy lives only until the sheet shows it.
    task->then(platform::immediateExecutor(), [present = present_, closed](const auto& outcome) {
        // A success with no value, or no presenter, shows nothing. A failure's error goes into
        // `closed`, but `ended` still ends with nothing because the second continuation ignores
        // the outcome.
        if (!outcome.succeeded() || !*outcome.value || !present) {
            if (outcome.failed()) {
                closed.trySetError(outcome.error);
            } else {
                closed.trySetValue(std::nullopt);
            }
            return;
        }
        YelmInjectSecretViewState shown;
        shown.secretValue = (*outcome.value)->userData;
        present([closed, shown](const std::shared_ptr<YelmSecretNoteView>& view) mutable {
            if (!view) {
                closed.trySetValue(std::nullopt);
                return;
            }
            view->applyViewState(shown);
            // `shown` is the callback's own copy; setting it to monostate drops the note text once
            // the view holds it.
            shown.secretValue = std::monostate{};
            // `closed` finishes only through the close button here; `trySetValue` makes a second
            // close do nothing.
            view->setClose([closed] { closed.trySetValue(std::nullopt); });
        });
    });
    // Runs for every way `closed` ends, including ones where no sheet was presented. The dismisser
    // runs first, and `ended` completes only from its completion.
    closed.task().then(platform::immediateExecutor(), [dismiss = dismiss_, ended](const auto&) {
        const auto finish = [ended] { ended.trySetValue(std::nullopt); };
        if (dismiss) {
            dismiss(finish);
        } else {
            finish();
        }
    });
    return ended.task();
}

std::function<std::shared_ptr<YelmViewControllerCoordinator>(const YelmSelectedVault&, const YelmVaultSecretEntity&)>
makeShowSecretNoteScreen(std::shared_ptr<YelmCredentialsStore> model, std::shared_ptr<YelmVaultsStoreModel> vaultsModel,
                         std::function<YelmShowSecretNoteCoordinator::Sheet()> makeSheet) {
    return [model = std::move(model), vaultsModel = std::move(vaultsModel), makeSheet = std::move(makeSheet)](
               const YelmSelectedVault& vault,
               const YelmVaultSecretEntity& secret) -> std::shared_ptr<YelmViewControllerCoordinator> {
        auto viewModel = std::make_shared<YelmInjectSecretViewModel>(
            model, vaultsModel, std::make_shared<YelmShowSecretNoteViewModel>(), vault.passwordState(), vault.vault,
            secret);
        // Without a sheet maker the sheet is empty, so `start` ends with nothing and shows
        // nothing.
        auto sheet = makeSheet ? makeSheet() : YelmShowSecretNoteCoordinator::Sheet{};
        return std::make_shared<YelmShowSecretNoteCoordinator>(std::move(viewModel), std::move(sheet));
    };
}

}  // namespace viewer
