/*
 * Starts the vault window: it builds the list coordinator over the sheet's list view, presents the
 * sheet, and once the sheet has begun runs the list through coordinateTo. The list's result is
 * delivered only after the sheet has been dismissed, or at once if the sheet is already gone.
 */
#include "viewer/vault/YelmCredentialsStoreCoordinator.h"

#include "noxautils/log/Log.h"

namespace viewer {

YelmCredentialsStoreCoordinator::YelmCredentialsStoreCoordinator(
    std::shared_ptr<YelmCredentialsStoreDependency> dependency, YelmListScenarioFactory coordinatorScenario,
    YelmCredentialsStoreScreenDescription description, std::shared_ptr<YelmVaultSheet> sheet)
    : dependency_(std::move(dependency)),
      coordinatorScenario_(std::move(coordinatorScenario)),
      description_(std::move(description)),
      sheet_(std::move(sheet)) {}

std::optional<YelmCoordinatorTask> YelmCredentialsStoreCoordinator::start() {
    platform::AsyncSource<YelmCoordinatorResult> source;
    // With no sheet there is nothing to show, so the task ends at once with no result instead of
    // never ending.
    if (!sheet_) {
        noxa::log::error("YelmCredentialsStoreCoordinator::start - No window to show the vaults in");
        source.trySetValue(std::nullopt);
        return source.task();
    }
    const auto listView = sheet_->listView();
    auto list = std::make_shared<YelmVaultsListCoordinator>(dependency_, listView);
    // An empty factory leaves the list with a null scenario.
    list->setCoordinatorScenario(coordinatorScenario_ ? coordinatorScenario_(listView, dependency_) : nullptr);
    // Weak references keep the pending completions from holding the coordinator and the sheet
    // alive. If either is gone, the source is still set, so the caller's task always ends.
    const std::weak_ptr<YelmViewControllerCoordinator> weak = shared_from_this();
    const std::weak_ptr<YelmVaultSheet> sheet = sheet_;
    sheet_->present(description_, [weak, sheet, list, source] {
        const auto self = weak.lock();
        if (!self) {
            source.trySetValue(std::nullopt);
            return;
        }
        self->coordinateTo(list).then(platform::immediateExecutor(), [sheet, source](const auto& outcome) {
            // A failed or cancelled list run ends as no result.
            const YelmCoordinatorResult result = outcome.succeeded() ? *outcome.value : std::nullopt;
            const auto held = sheet.lock();
            if (!held) {
                source.trySetValue(result);
                return;
            }
            // The result is set only in dismiss's completion, so the caller sees it once the sheet
            // is gone.
            held->dismiss([source, result] { source.trySetValue(result); });
        });
    });
    return source.task();
}

}  // namespace viewer
