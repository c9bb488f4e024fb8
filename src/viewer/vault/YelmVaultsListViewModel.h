#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/AsyncTask.h"
#include "viewer/vault/YelmCredentialsStore.h"
#include "viewer/vault/YelmSecretEditState.h"
#include "viewer/vault/YelmVaultsStoreModel.h"

namespace viewer {

// One vault row of the list's tree. Expandable when its vault has secrets.
struct YelmVaultItem {
    YelmVaultEntity vault;

    bool isExpandable() const { return !vault.secrets.empty(); }
    bool operator==(const YelmVaultItem& other) const { return vault == other.vault; }
};

// The vaults of one load. Every list is a new list: two lists are equal
// only when they are the same load.
struct YelmVaultsList {
    std::vector<YelmVaultItem> items;
    std::string uuid = makeListIdentifier();

    bool operator==(const YelmVaultsList& other) const { return uuid == other.uuid; }
    static std::string makeListIdentifier();
};

// The vault the technician selected, with the vault password as typed (at
// most 256 characters) and whether they asked to keep it.
struct YelmSelectedVault {
    bool storeVaultPassword = false;
    YelmVaultEntity vault;
    noxa::SecretBytes password;

    YelmSelectedVault() = default;
    YelmSelectedVault(const YelmSelectedVault& other);
    YelmSelectedVault& operator=(const YelmSelectedVault& other);
    YelmSelectedVault(YelmSelectedVault&&) noexcept = default;
    YelmSelectedVault& operator=(YelmSelectedVault&&) noexcept = default;

    bool isVaultPasswordStored() const { return storeVaultPassword; }
    // What the add and inject screens receive.
    YelmVaultPasswordState passwordState() const;
};

// The list's own state.
struct YelmVaultsListViewState {
    bool loading = false;
    YelmVaultsList vaultsList;
    std::optional<YelmVaultSecretEntity> selectedSecret;
    std::optional<YelmSelectedVault> selectedVault;
    std::optional<platform::AsyncError> error;
};

// What the list's view applies: the list's state and, once an insert ran,
// the insert's.
struct YelmCredentialsStoreListViewState {
    YelmVaultsListViewState listState;
    std::optional<YelmInjectSecretViewState> injectState;
};

// The tree's root row.
struct YelmVaultRootItem {
    std::string title;
};

// What a click in the tree selects: nothing, the root row, a vault or a
// secret.
using YelmVaultTreeItem = std::variant<std::monostate, YelmVaultRootItem, YelmVaultItem, YelmVaultSecretEntity>;

// The list's view model: loads the vaults of one secret type, follows the
// selection and the vault password, and hands its state on after every
// change.
//
// Threads: main thread only; loads end on the main queue.
class YelmVaultsListViewModel : public std::enable_shared_from_this<YelmVaultsListViewModel> {
public:
    YelmVaultsListViewModel(std::shared_ptr<YelmCredentialsStore> model,
                            std::shared_ptr<YelmVaultsStoreModel> vaultsModel, YelmSecretType type);
    // Cancels a load under way.
    ~YelmVaultsListViewModel();

    // Called with the state after every change.
    void setStateUpdated(std::function<void(const YelmVaultsListViewState&)> stateUpdated) {
        stateUpdated_ = std::move(stateUpdated);
    }
    void updateState();

    // Ends after the state has left loading; failed when the load failed.
    platform::AsyncTask<platform::Done> load();
    void itemSelected(const YelmVaultTreeItem& item);
    // Only while a vault is selected.
    void vaultPasswordUpdated(std::string_view password);
    void storeVaultPassword(bool store);

    YelmSelectedVault selectedVault(const YelmVaultItem& item) const;
    const YelmVaultItem* vaultItemFor(const YelmVaultSecretEntity& secret) const;

    const YelmVaultsListViewState& state() const { return state_; }
    YelmSecretType type() const { return type_; }

private:
    const std::shared_ptr<YelmCredentialsStore> model_;
    const std::shared_ptr<YelmVaultsStoreModel> vaultsModel_;
    const YelmSecretType type_;
    platform::CancellationTokenSource cancellationToken_;
    YelmVaultsListViewState state_;
    std::function<void(const YelmVaultsListViewState&)> stateUpdated_;
};

}  // namespace viewer
