/*
 * Holds the vault list's state and changes it on load results, tree selection and password input,
 * publishing it through stateUpdated_ after each change. load marks loading and clears the
 * selection and error, then asks the credentials store for vaults of its type and wraps each vault
 * into a tree item of a fresh list. Selecting a vault looks up a kept vault password in the vaults
 * store. YelmSelectedVault defines its own copy operations, which rebuild the password from the
 * source's byte view.
 */
#include "viewer/vault/YelmVaultsListViewModel.h"

#include "noxautils/log/Log.h"
#include "viewer/vault/YelmViewControllerCoordinator.h"

namespace viewer {

std::string YelmVaultsList::makeListIdentifier() { return makeYelmIdentifier(); }

// The password is built from the other's byte view, not member-copied, because SecretBytes is
// copied only through assign or construction from a view.
YelmSelectedVault::YelmSelectedVault(const YelmSelectedVault& other)
    : storeVaultPassword(other.storeVaultPassword), vault(other.vault), password(other.password.view()) {}

YelmSelectedVault& YelmSelectedVault::operator=(const YelmSelectedVault& other) {
    if (this != &other) {
        storeVaultPassword = other.storeVaultPassword;
        vault = other.vault;
        password.assign(other.password.view());
    }
    return *this;
}

YelmVaultPasswordState YelmSelectedVault::passwordState() const {
    YelmVaultPasswordState state;
    state.storeVaultPassword = storeVaultPassword;
    state.password.assign(password.view());
    return state;
}

YelmVaultsListViewModel::YelmVaultsListViewModel(std::shared_ptr<YelmCredentialsStore> model,
                                                 std::shared_ptr<YelmVaultsStoreModel> vaultsModel,
                                                 YelmSecretType type)
    : model_(std::move(model)), vaultsModel_(std::move(vaultsModel)), type_(type) {}

// Cancelling the token stops a load under way; its completion then finds no live view model and
// cancels the returned task.
YelmVaultsListViewModel::~YelmVaultsListViewModel() { cancellationToken_.cancel(); }

void YelmVaultsListViewModel::updateState() {
    if (stateUpdated_) stateUpdated_(state_);
}

platform::AsyncTask<platform::Done> YelmVaultsListViewModel::load() {
    // The selection is cleared because the coming list replaces the vaults a selection referred
    // to.
    state_.loading = true;
    state_.selectedVault.reset();
    state_.selectedSecret.reset();
    state_.error.reset();
    updateState();

    platform::AsyncSource<platform::Done> source;
    // Without a store, the load fails at once, and the same error goes both into the state and
    // into the returned task.
    if (!model_) {
        state_.loading = false;
        state_.error = platform::AsyncError{"YelmError", 0, "The vault is not available"};
        updateState();
        source.trySetError(*state_.error);
        return source.task();
    }
    model_->load(type_, cancellationToken_.token())
        .then(platform::mainExecutor(), [weak = weak_from_this(), source](const auto& outcome) {
            const auto self = weak.lock();
            if (!self) {
                source.trySetCancelled();
                return;
            }
            if (outcome.succeeded()) {
                YelmVaultsList list;
                for (const auto& vault : *outcome.value) list.items.push_back(YelmVaultItem{vault});
                // A new list gets a new uuid, so the look rebuilds the tree even when the vaults
                // are unchanged; a cancelled load keeps the earlier list.
                self->state_.vaultsList = std::move(list);
            } else if (outcome.failed()) {
                self->state_.error = outcome.error;
            }
            // The state is published before the task settles, so callers awaiting the task already
            // see the loaded state.
            self->state_.loading = false;
            self->updateState();
            if (outcome.succeeded()) {
                source.trySetValue({});
            } else if (outcome.failed()) {
                source.trySetError(outcome.error);
            } else {
                source.trySetCancelled();
            }
        });
    return source.task();
}

void YelmVaultsListViewModel::itemSelected(const YelmVaultTreeItem& item) {
    if (const auto* vaultItem = std::get_if<YelmVaultItem>(&item)) {
        // Reselecting the same vault keeps the typed password instead of fetching the kept one
        // again.
        if (state_.selectedVault && state_.selectedVault->vault == vaultItem->vault) return;
        state_.selectedVault = selectedVault(*vaultItem);
        state_.selectedSecret.reset();
        updateState();
        return;
    }
    if (const auto* secret = std::get_if<YelmVaultSecretEntity>(&item)) {
        const YelmVaultItem* owner = vaultItemFor(*secret);
        // A secret whose vault is not in the current list is ignored. Otherwise its vault is
        // selected too when another vault or none is selected, so secret and vault always match.
        if (!owner || (state_.selectedSecret && *state_.selectedSecret == *secret)) return;
        state_.selectedSecret = *secret;
        if (!state_.selectedVault || !(state_.selectedVault->vault == owner->vault)) {
            state_.selectedVault = selectedVault(*owner);
        }
        updateState();
        return;
    }
    // The root row or an empty click clears both selections.
    state_.selectedVault.reset();
    state_.selectedSecret.reset();
    updateState();
}

void YelmVaultsListViewModel::vaultPasswordUpdated(std::string_view password) {
    if (!state_.selectedVault) return;
    // Input is cut to kMaximumVaultPasswordLength characters; with a limit of 256, 300 typed
    // characters keep the first 256.
    const std::string cut = firstCharacters(password, kMaximumVaultPasswordLength);
    state_.selectedVault->password.assign(noxa::bytesOf(cut));
    updateState();
}

void YelmVaultsListViewModel::storeVaultPassword(bool store) {
    if (!state_.selectedVault) return;
    state_.selectedVault->storeVaultPassword = store;
    updateState();
}

YelmSelectedVault YelmVaultsListViewModel::selectedVault(const YelmVaultItem& item) const {
    YelmSelectedVault selected;
    selected.vault = item.vault;
    // A kept, non-empty password fills the field and checks the keep box; otherwise the vault
    // starts with an empty password and the box unchecked.
    const auto kept = vaultsModel_ ? vaultsModel_->passwordForVault(item.vault.uid) : std::nullopt;
    if (kept && !kept->empty()) {
        selected.storeVaultPassword = true;
        selected.password.assign(kept->view());
    }
    return selected;
}

// This searches every vault's secrets by uid in list order; if a uid repeats, the first vault that
// holds it wins.
const YelmVaultItem* YelmVaultsListViewModel::vaultItemFor(const YelmVaultSecretEntity& secret) const {
    for (const auto& item : state_.vaultsList.items) {
        for (const auto& candidate : item.vault.secrets) {
            if (candidate.uid == secret.uid) return &item;
        }
    }
    return nullptr;
}

}  // namespace viewer
