#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "noxautils/security/SecretBytes.h"
#include "platform/AsyncTask.h"
#include "viewer/vault/YelmVaultEntities.h"

namespace viewer {

// What an inject or decode flow produced for its opener: nothing, opened
// credentials, or an opened text (a master password).
using YelmSecretUserData = std::variant<std::monostate, std::shared_ptr<const YelmDecodedSecretEntity>,
                                        std::shared_ptr<const noxa::SecretBytes>>;

// The result of the add, inject and vault-window flows.
struct YelmSecretEditCoordinatorResult {
    bool injected = false;
    bool added = false;
    YelmSecretUserData userData;

    bool isInjected() const { return injected; }
    bool isAdded() const { return added; }
};

// Every vault flow ends with nothing (closed) or a result.
using YelmCoordinatorResult = std::optional<YelmSecretEditCoordinatorResult>;
using YelmCoordinatorTask = platform::AsyncTask<YelmCoordinatorResult>;

// A fresh random identifier in the usual 8-4-4-4-12 hexadecimal form.
std::string makeYelmIdentifier();

// Base of every coordinator of the vault window: a screen (or chain of
// screens) started with `start`, whose task ends with the flow's result. A
// parent keeps each child it coordinates to in its table until the child's
// task has ended, so the table decides the child's life.
//
// Threads: main thread only; continuations run where the child's task
// ends.
class YelmViewControllerCoordinator : public std::enable_shared_from_this<YelmViewControllerCoordinator> {
public:
    YelmViewControllerCoordinator();
    virtual ~YelmViewControllerCoordinator() = default;
    YelmViewControllerCoordinator(const YelmViewControllerCoordinator&) = delete;
    YelmViewControllerCoordinator& operator=(const YelmViewControllerCoordinator&) = delete;

    const std::string& identifier() const { return identifier_; }
    const std::map<std::string, std::shared_ptr<YelmViewControllerCoordinator>>& childCoordinators() const {
        return childCoordinators_;
    }

    // Keeps the child, starts it, and returns a task that ends with the
    // child's own outcome once the child has left the table. A child that
    // starts nothing ends at once with nothing.
    YelmCoordinatorTask coordinateTo(const std::shared_ptr<YelmViewControllerCoordinator>& child);
    // The base starts nothing.
    virtual std::optional<YelmCoordinatorTask> start() { return std::nullopt; }

    void store(const std::shared_ptr<YelmViewControllerCoordinator>& child);
    void free(const std::string& identifier);

private:
    const std::string identifier_;
    std::map<std::string, std::shared_ptr<YelmViewControllerCoordinator>> childCoordinators_;
};

}  // namespace viewer
