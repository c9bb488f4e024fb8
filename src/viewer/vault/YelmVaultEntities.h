#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/dates/DateFormatter.h"
#include "noxautils/security/SecretBytes.h"
#include "viewer/vault/YelmObject.h"

namespace viewer {

// What a vault secret holds. Codes travel as decimal text.
using YelmSecretType = uint64_t;
inline constexpr YelmSecretType kSecretTypeNone = 0;
inline constexpr YelmSecretType kSecretTypeOSCredentials = 1;
inline constexpr YelmSecretType kSecretTypeSecureNote = 2;
inline constexpr YelmSecretType kSecretTypeMasterPassword = 3;

// The technician of the session, as the vault pages know them.
struct YelmUserAccount {
    std::string username;
    std::string loginkey;
};

// One secret as the vault list shows it, without its value. Secrets are
// the same secret when their uids are equal.
struct YelmVaultSecretEntity {
    YelmSecretType type = kSecretTypeNone;
    std::string uid;
    std::string name;
    std::optional<noxa::WallTime> lastUsed;
    std::optional<noxa::WallTime> lastUpdated;
    std::string lastUsedBy;

    bool operator==(const YelmVaultSecretEntity& other) const { return uid == other.uid; }
    static const YelmMapping<YelmVaultSecretEntity>& propertiesMapping();
};

// One vault and its secrets. Vaults are the same vault when their uids are
// equal.
struct YelmVaultEntity {
    std::string uid;
    std::string name;
    std::string vaultDescription;
    std::vector<YelmVaultSecretEntity> secrets;

    bool operator==(const YelmVaultEntity& other) const { return uid == other.uid; }
    static const YelmMapping<YelmVaultEntity>& propertiesMapping();
};

// One secret with its value sealed under the vault key, and the vault key
// sealed under the vault password (both layered cipher texts).
struct YelmEncodedSecretEntity {
    std::string secretName;
    std::string secretValue;
    std::string userkey;

    static const YelmMapping<YelmEncodedSecretEntity>& propertiesMapping();
};

// An opened OS-credentials secret: the base64 texts of the user name and
// of the password as the secret stores them.
struct YelmDecodedSecretEntity {
    noxa::SecretBytes username;
    noxa::SecretBytes password;

    YelmDecodedSecretEntity() = default;
    YelmDecodedSecretEntity(std::string_view username, std::string_view password)
        : username(noxa::bytesOf(username)), password(noxa::bytesOf(password)) {}
};

// What one vault screen hands the next about the vault password: the
// password, and whether the technician asked to keep it for the session.
// Travels nowhere.
struct YelmVaultPasswordState {
    bool storeVaultPassword = false;
    noxa::SecretBytes password;

    bool isVaultPasswordStored() const { return storeVaultPassword; }
};

// Form-field objects of the vault pages; absent values are left out of the
// form.

struct YelmConsoleParameter {
    std::optional<std::string> version = "0.0.0";
    std::optional<std::string> type = "osx";
    static const YelmMapping<YelmConsoleParameter>& propertiesMapping();
};

struct YelmLanguageParameter {
    std::optional<std::string> language;
    static const YelmMapping<YelmLanguageParameter>& propertiesMapping();
};

struct YelmVersionApiParameter {
    std::optional<std::string> version = "3.99.99";
    static const YelmMapping<YelmVersionApiParameter>& propertiesMapping();
};

struct YelmVaultParameter {
    std::optional<YelmSecretType> secretType;
    std::optional<std::string> requestID;
    static const YelmMapping<YelmVaultParameter>& propertiesMapping();
};

struct YelmVaultSecretParameter {
    std::optional<std::string> requestID;
    std::optional<std::string> vaultUID;
    std::optional<std::string> secretUID;
    static const YelmMapping<YelmVaultSecretParameter>& propertiesMapping();
};

struct YelmAddVaultSecretParameter {
    std::optional<YelmSecretType> type;
    std::optional<std::string> requestID;
    std::optional<std::string> name;
    std::optional<std::string> encryptedSecret;
    std::optional<std::string> vaultUID;
    static const YelmMapping<YelmAddVaultSecretParameter>& propertiesMapping();
};

}  // namespace viewer
