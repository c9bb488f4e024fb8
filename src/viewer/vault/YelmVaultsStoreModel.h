#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "noxautils/security/SecretBytes.h"

namespace viewer {

// The vault passwords the technician asked to keep for the session: one
// table for the whole viewer process, vault uid to password, held in memory
// only (wiped when an entry is replaced or removed, and at exit). Every
// instance serves the same table.
//
// Threads: the table is touched only on the serial queue
// "com.YelmVaultsStoreModel"; stores are queued without waiting, reads wait
// for the queue and so see every store issued before them.
class YelmVaultsStoreModel {
public:
    virtual ~YelmVaultsStoreModel() = default;

    // A password of at least one character is kept under the uid; an empty
    // or absent one removes the uid's entry.
    virtual void storePassword(std::optional<std::string_view> password, const std::string& vaultUID);
    virtual std::optional<noxa::SecretBytes> passwordForVault(const std::string& vaultUID);
};

}  // namespace viewer
