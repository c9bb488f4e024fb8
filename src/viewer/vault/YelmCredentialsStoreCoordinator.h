#pragma once

#include <functional>
#include <memory>

#include "viewer/vault/YelmVaultsListCoordinator.h"

namespace viewer {

// The "Secret Vaults" sheet as its coordinator drives it: a frame with a
// title, a description and the list, shown over the carrying window. The
// widgets implement it.
class YelmVaultSheet {
public:
    virtual ~YelmVaultSheet() = default;
    // The list's view inside the frame.
    virtual std::shared_ptr<YelmVaultsListView> listView() = 0;
    // Shows the sheet with the texts and then runs the completion (right
    // after the sheet began, not when it ends).
    virtual void present(const YelmCredentialsStoreScreenDescription& description,
                         std::function<void()> completion) = 0;
    // Ends the sheet, then runs the completion.
    virtual void dismiss(std::function<void()> completion) = 0;
};

// Makes the list's scenario for the list's view and the dependency.
using YelmListScenarioFactory = std::function<std::shared_ptr<YelmVaultsListCoordinatorScenario>(
    const std::shared_ptr<YelmVaultsListView>& listView, const std::shared_ptr<YelmCredentialsStoreDependency>&)>;

// The vault window's coordinator: shows the sheet, runs the list in it and
// ends, once the sheet is gone, with the list's result.
//
// Threads: main thread only.
class YelmCredentialsStoreCoordinator final : public YelmViewControllerCoordinator {
public:
    YelmCredentialsStoreCoordinator(std::shared_ptr<YelmCredentialsStoreDependency> dependency,
                                    YelmListScenarioFactory coordinatorScenario,
                                    YelmCredentialsStoreScreenDescription description,
                                    std::shared_ptr<YelmVaultSheet> sheet);

    std::optional<YelmCoordinatorTask> start() override;

private:
    const std::shared_ptr<YelmCredentialsStoreDependency> dependency_;
    const YelmListScenarioFactory coordinatorScenario_;
    const YelmCredentialsStoreScreenDescription description_;
    const std::shared_ptr<YelmVaultSheet> sheet_;
};

}  // namespace viewer
