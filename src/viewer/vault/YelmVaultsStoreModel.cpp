#include "viewer/vault/YelmVaultsStoreModel.h"

#include <map>
#include <memory>

#include "platform/SerialQueue.h"

namespace viewer {

namespace {

struct PasswordStorage {
    std::map<std::string, noxa::SecretBytes, std::less<>> passwords;
    // Declared last: destroyed first, so queued work ends before the table
    // is wiped.
    platform::SerialQueue queue{"com.YelmVaultsStoreModel"};
};

PasswordStorage& storage() {
    static PasswordStorage shared;
    return shared;
}

}  // namespace

void YelmVaultsStoreModel::storePassword(std::optional<std::string_view> password, const std::string& vaultUID) {
    // A task must be copyable; the shared buffer is wiped with its last
    // holder.
    auto kept = std::make_shared<noxa::SecretBytes>();
    if (password && !password->empty()) kept->assign(noxa::bytesOf(*password));
    storage().queue.async([kept, vaultUID] {
        auto& passwords = storage().passwords;
        if (kept->empty()) {
            passwords.erase(vaultUID);
        } else {
            passwords.insert_or_assign(vaultUID, std::move(*kept));
        }
    });
}

std::optional<noxa::SecretBytes> YelmVaultsStoreModel::passwordForVault(const std::string& vaultUID) {
    std::optional<noxa::SecretBytes> result;
    storage().queue.sync([&] {
        const auto& passwords = storage().passwords;
        if (const auto found = passwords.find(vaultUID); found != passwords.end()) {
            result.emplace(found->second.view());
        }
    });
    return result;
}

}  // namespace viewer
