/*
 * Turns a combined list state, compared with the state applied before, into a description of what
 * the vault list view shows, with no window involved. It covers the tree rebuild and root title,
 * vault and secret details, which controls take input, the error mark and the loading flag.
 * Comparing with the previous state lets the view react only to changes, such as a new list or the
 * move into loading.
 */
#include "viewer/vault/YelmVaultsListLook.h"

#include "viewer/vault/YelmCredentialsStoreScreenDescription.h"

namespace viewer {

namespace {

// Marks a new error, clears the mark when the error is the one already
// brought by the state before.
void markError(YelmVaultsListLook& look, const std::optional<platform::AsyncError>& error,
               const std::optional<platform::AsyncError>& previous) {
    // A state with no error leaves the mark as it was, including whatever an earlier call in the
    // same pass set.
    if (!error) return;
    // An error that sameError finds equal to the previous state's error clears the mark instead of
    // marking it again.
    if (sameError(error, previous)) {
        look.errorMark = YelmVaultsListLook::ErrorMark::Clear;
        look.markedError.reset();
    } else {
        look.errorMark = YelmVaultsListLook::ErrorMark::Mark;
        look.markedError = error;
    }
}

}  // namespace

std::string valueOrNil(const std::string& text) { return text.empty() ? "-" : text; }

YelmVaultsListLook lookOfVaultsList(const std::optional<YelmCredentialsStoreListViewState>& previous,
                                    const YelmCredentialsStoreListViewState& state, const YelmDateText& dateText) {
    YelmVaultsListLook look;
    const auto& list = state.listState;
    const YelmVaultsListViewState* old = previous ? &previous->listState : nullptr;

    // Lists compare by their load identifier, so every new load rebuilds the tree even with the
    // same vaults; the first state always rebuilds.
    if (!old || !(list.vaultsList == old->vaultsList)) {
        look.rebuildTree = true;
        look.rootTitle = yelmVaultText("Vaults");
    }

    const auto& selected = list.selectedVault;
    if (selected) {
        look.vaultDescription = valueOrNil(selected->vault.vaultDescription);
        look.cacheChecked = selected->isVaultPasswordStored();
        look.password = std::string(textOf(selected->password));
    } else {
        look.vaultDescription = valueOrNil({});
    }
    // Adding, typing the password and keeping it all need a selected vault; loading turns some of
    // them off further down.
    look.addEnabled = look.passwordEnabled = look.cacheEnabled = selected.has_value();

    const auto format = [&](const std::optional<noxa::WallTime>& date) {
        return date && dateText ? dateText(*date) : std::string();
    };
    if (const auto& secret = list.selectedSecret) {
        look.secretName = valueOrNil(secret->name);
        std::string used = format(secret->lastUsed);
        // The user name is added only after a date text, so a secret with a user but no usable
        // date shows "-".
        if (!used.empty() && !secret->lastUsedBy.empty()) used += " by " + secret->lastUsedBy;
        look.lastUsed = valueOrNil(used);
        const std::string updated = format(secret->lastUpdated);
        // An absent date, or no date formatter, reads as the localized "Never".
        look.lastModified = updated.empty() ? yelmVaultText("Never") : updated;
    } else {
        look.secretName = look.lastUsed = look.lastModified = valueOrNil({});
    }

    // The action needs a secret, a vault and a password of at least kMinimumVaultPasswordLength
    // characters, counted by characterCount rather than by bytes.
    look.actionEnabled = list.selectedSecret && selected &&
                         characterCount(textOf(selected->password)) >= kMinimumVaultPasswordLength;

    // The inject error is marked second, so when both states bring an error, the inject error
    // decides the mark.
    markError(look, list.error, old ? old->error : std::nullopt);
    if (state.injectState) {
        const auto* oldInject = previous && previous->injectState ? &*previous->injectState : nullptr;
        markError(look, state.injectState->error, oldInject ? oldInject->error : std::nullopt);
    }

    // Loading is flagged only on the move into loading: two loading states in a row give loading
    // false the second time.
    look.listEntersLoading = list.loading && !(old && old->loading);
    const bool injectLoading = state.injectState && state.injectState->formState.loading;
    const bool injectWasLoading = previous && previous->injectState && previous->injectState->formState.loading;
    look.loading = look.listEntersLoading || (injectLoading && !injectWasLoading);
    if (look.listEntersLoading) look.rootTitle = yelmVaultText("Loading Vaults...");

    look.treeEnabled = !look.loading;
    // The password view takes input only for a selected vault, and never
    // while loading.
    look.passwordEnabled = look.passwordEnabled && !look.loading;
    if (look.loading) look.actionEnabled = look.addEnabled = false;
    return look;
}

}  // namespace viewer
