#pragma once

#include <functional>
#include <optional>
#include <string>

#include "noxautils/dates/DateFormatter.h"
#include "viewer/vault/YelmVaultsListViewModel.h"

namespace viewer {

// What the list's view shows for one state, worked out without a window.
// `previous` is the state applied before (nothing the first time).
struct YelmVaultsListLook {
    // A new list arrived: the tree gets a new data source with the root row
    // titled "Vaults", expanded.
    bool rebuildTree = false;
    // The list just entered loading: the root row reads "Loading
    // Vaults..." and the tree reloads.
    bool listEntersLoading = false;
    // Set when the root row's title changes.
    std::optional<std::string> rootTitle;

    std::string vaultDescription;
    bool cacheChecked = false;
    // The selected vault's password (empty without one).
    std::string password;
    bool addEnabled = false;
    bool passwordEnabled = false;
    bool cacheEnabled = false;
    bool treeEnabled = true;

    std::string secretName;
    std::string lastUsed;
    std::string lastModified;

    bool actionEnabled = false;

    // The password view's error look: left as it is, shown or cleared.
    enum class ErrorMark { Leave, Mark, Clear };
    ErrorMark errorMark = ErrorMark::Leave;
    // The error being marked.
    std::optional<platform::AsyncError> markedError;

    bool loading = false;
};

// Formats a date as the list shows it (short date, full time, the user's
// locale).
using YelmDateText = std::function<std::string(noxa::WallTime)>;

YelmVaultsListLook lookOfVaultsList(const std::optional<YelmCredentialsStoreListViewState>& previous,
                                    const YelmCredentialsStoreListViewState& state, const YelmDateText& dateText);

// "-" for an empty text.
std::string valueOrNil(const std::string& text);

}  // namespace viewer
