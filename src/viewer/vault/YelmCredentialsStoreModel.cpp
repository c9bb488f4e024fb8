/*
 * Implements the vault store over the back end's vault pages and the crypto object. Each request
 * builds its page's parameters and hands them to send. send merges in the fixed common fields,
 * posts, and on the main executor passes cancellation and transport errors through. It rejects
 * answers whose retcode is missing, empty or "0", and gives good answers to a static reader that
 * reshapes the XML dictionary into an entity. decode and encode first open the sealed vault key
 * with the vault password, then use that key's text as the password for the secret itself.
 */
#include "viewer/vault/YelmCredentialsStoreModel.h"

#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/files/Collections.h"
#include "noxautils/log/Log.h"
#include "viewer/vault/YelmCredentialsStoreScreenDescription.h"

namespace viewer {

namespace {

// Gives the text at a dotted key path, or null when the path is absent or its value holds no
// string. The pointer points into the dictionary.
const std::string* textAt(const noxa::ValueDictionary& dictionary, std::string_view keyPath) {
    const noxa::Value* value = noxa::valueForKeyPath(dictionary, keyPath);
    return value == nullptr ? nullptr : value->get<std::string>();
}

}  // namespace

// The account is checked before anything is built, and the common fields are composed once here
// and kept for every later request.
std::shared_ptr<YelmCredentialsStoreModel> YelmCredentialsStoreModel::init(
    std::shared_ptr<const YelmCredentialsCrypto> crypto, std::string requestID, const YelmUserAccount& account,
    std::shared_ptr<YelmNetworkSession> sessionManager, std::weak_ptr<YelmSystemCommandsExecutor> commandsSession,
    std::optional<noxa::ByteView> passwordManagerSecretKey, std::string language) {
    if (unavailableReason(account)) {
        // The log names one missing field: "user name" when that is empty, otherwise "login key".
        noxa::log::error("YelmCredentialsStoreModel::init - the session has no {}; the vault is unavailable",
                         account.username.empty() ? "user name" : "login key");
        return nullptr;
    }
    return std::make_shared<YelmCredentialsStoreModel>(Token{}, std::move(crypto), std::move(requestID),
                                                       std::move(sessionManager), std::move(commandsSession),
                                                       passwordManagerSecretKey,
                                                       generateRequestDictionary(account, language));
}

YelmCredentialsStoreModel::YelmCredentialsStoreModel(Token, std::shared_ptr<const YelmCredentialsCrypto> crypto,
                                                     std::string requestID,
                                                     std::shared_ptr<YelmNetworkSession> sessionManager,
                                                     std::weak_ptr<YelmSystemCommandsExecutor> commandsSession,
                                                     std::optional<noxa::ByteView> passwordManagerSecretKey,
                                                     noxa::ValueDictionary requestDictionary)
    : crypto_(std::move(crypto)),
      sessionManager_(std::move(sessionManager)),
      commandsSession_(std::move(commandsSession)),
      requestID_(std::move(requestID)),
      passwordManagerSecretKey_(passwordManagerSecretKey ? std::optional<noxa::SecretBytes>(std::in_place,
                                                                                            *passwordManagerSecretKey)
                                                         : std::nullopt),
      requestDictionary_(std::move(requestDictionary)) {}

std::optional<std::string> YelmCredentialsStoreModel::unavailableReason(const YelmUserAccount& account) {
    // Both fields must be non-empty. A gap in either gives the same fixed message, passed through
    // yelmVaultText.
    if (!account.username.empty() && !account.loginkey.empty()) return std::nullopt;
    return yelmVaultText(kNoSessionAccount);
}

noxa::ValueDictionary YelmCredentialsStoreModel::generateRequestDictionary(const YelmUserAccount& account,
                                                                           const std::string& language) {
    // The console, language and API-version fields are composed first, then the account's username
    // and loginkey.
    noxa::ValueDictionary fields = compose(YelmConsoleParameter{}, YelmLanguageParameter{language});
    fields = compose(fields, YelmVersionApiParameter{});
    return compose(fields, noxa::ValueDictionary{{"username", noxa::Value(account.username)},
                                                 {"loginkey", noxa::Value(account.loginkey)}});
}

std::string YelmCredentialsStoreModel::url(std::string_view page) {
    // The page name is joined to the shared base with one slash, so "get_noxa_secret.php" becomes
    // the base followed by "/get_noxa_secret.php".
    return noxa::NoxaEndpointsManager::sharedInstance().vaultsBaseURL() + "/" + std::string(page);
}

platform::AsyncError YelmCredentialsStoreModel::errorWithDescription(std::string_view description) {
    // The code is always 0, so only the domain and the description tell the failures apart.
    return platform::AsyncError{std::string(kErrorDomain), 0, std::string(description)};
}

std::optional<platform::AsyncError> YelmCredentialsStoreModel::checkResponse(const YelmRequestResult& result) {
    // A result with no parsed dictionary counts as refused.
    if (result.responseObject) {
        const std::string* retcode = textAt(*result.responseObject, "retcode");
        // Only a present, non-empty text retcode other than "0" passes: "1" passes, while "", "0",
        // a missing retcode or a non-text one all give kRequestFailed.
        if (retcode != nullptr && !retcode->empty() && *retcode != "0") return std::nullopt;
    }
    return errorWithDescription(kRequestFailed);
}

// The vaults are read from the array at "vaults.vault" and each vault's secrets from
// "secrets.secret". Each vault dictionary gets its "secrets" key set to that array before
// createFromDictionary reads it.
std::vector<YelmVaultEntity> YelmCredentialsStoreModel::readVaultList(noxa::ValueDictionary answer) {
    std::vector<YelmVaultEntity> vaults;
    for (auto& element : noxa::arrayValueForKey(answer, "vaults.vault")) {
        auto* vault = element.get<noxa::ValueDictionary>();
        // Entries that are not dictionaries are skipped.
        if (vault == nullptr) continue;
        noxa::ValueArray secrets = noxa::arrayValueForKey(*vault, "secrets.secret");
        // This changes the element in place, but answer was taken by value, so the caller's
        // dictionary is untouched.
        vault->insert_or_assign("secrets", noxa::Value(std::move(secrets)));
        vaults.push_back(createFromDictionary<YelmVaultEntity>(*vault));
    }
    return vaults;
}

// The secret's name and value arrive nested under "secret". They are lifted to the top level so
// createFromDictionary finds them, and the other top-level fields stay as they are.
YelmEncodedSecretEntity YelmCredentialsStoreModel::readEncodedSecret(noxa::ValueDictionary answer) {
    for (const std::string_view key : {"secretName", "secretValue"}) {
        const noxa::Value* value = noxa::valueForKeyPath(answer, "secret." + std::string(key));
        if (value != nullptr) {
            // The value is copied first because it points into answer, which insert_or_assign may
            // change.
            noxa::Value copy = *value;
            answer.insert_or_assign(std::string(key), std::move(copy));
        } else {
            // A missing nested field also removes any top-level field of that name, so a stray
            // top-level value is never read in its place.
            answer.erase(std::string(key));
        }
    }
    return createFromDictionary<YelmEncodedSecretEntity>(answer);
}

std::optional<std::string> YelmCredentialsStoreModel::readAddedSecret(const noxa::ValueDictionary& answer) {
    const std::string* uid = textAt(answer, "secretuid");
    // An absent or non-text secretuid still counts as success, with no uid. An empty string is
    // returned as it is.
    if (uid == nullptr) return std::nullopt;
    return *uid;
}

std::optional<std::string> YelmCredentialsStoreModel::readVaultKey(const noxa::ValueDictionary& answer) {
    const std::string* key = textAt(answer, "userkey");
    // Unlike the uid, an empty key counts as missing.
    if (key == nullptr || key->empty()) return std::nullopt;
    return *key;
}

template <class T, class Parameters, class Read>
platform::AsyncTask<T> YelmCredentialsStoreModel::send(const char* operation, std::string_view page,
                                                       const Parameters& parameters, platform::CancellationToken token,
                                                       Read read, bool logErrors) {
    // The request is posted at once, before any continuation is attached, with the common fields
    // composed with this page's parameters.
    const auto posted = sessionManager_->request(url(page)).withParameters(compose(requestDictionary_, parameters)).post(token);
    platform::AsyncSource<T> source;
    // The continuation runs on the main executor, so the readers and the results' consumers see
    // the answer on the main queue.
    posted.then(platform::mainExecutor(), [source, read, operation, logErrors](
                                              const platform::AsyncOutcome<YelmRequestResult>& outcome) {
        // Cancellation is checked before failure, so a cancelled token ends as cancelled rather
        // than as an error.
        if (outcome.cancelled()) {
            source.trySetCancelled();
            return;
        }
        if (outcome.failed()) {
            source.trySetError(outcome.error);
            return;
        }
        // A refused answer is logged unless logErrors is false, which is what load passes.
        if (auto error = checkResponse(*outcome.value)) {
            if (logErrors) noxa::log::error("YelmCredentialsStoreModel::{} - Error: {}", operation, error->description);
            source.trySetError(std::move(*error));
            return;
        }
        // A passing checkResponse means responseObject is set. The reader's own outcome, success
        // or failure, becomes the task's.
        source.trySetOutcome(read(*outcome.value->responseObject));
    });
    return source.task();
}

platform::AsyncTask<std::vector<YelmVaultEntity>> YelmCredentialsStoreModel::load(YelmSecretType secretType,
                                                                                  platform::CancellationToken token) {
    noxa::log::info("YelmCredentialsStoreModel::load - load vaults...");
    YelmVaultParameter parameters;
    parameters.secretType = secretType;
    parameters.requestID = requestID_;
    // load passes false for logErrors, so its refusals reach the caller without a log line.
    return send<std::vector<YelmVaultEntity>>(
        "load", "get_noxa_vault_key_list.php", parameters, std::move(token),
        [](const noxa::ValueDictionary& answer) {
            return platform::AsyncOutcome<std::vector<YelmVaultEntity>>::success(readVaultList(answer));
        },
        false);
}

platform::AsyncTask<YelmEncodedSecretEntity> YelmCredentialsStoreModel::encodedSecretForVault(
    const std::string& vaultUID, const std::string& secretUID, platform::CancellationToken token) {
    noxa::log::info("YelmCredentialsStoreModel::encodedSecretForVault - encodedSecretForVault");
    YelmVaultSecretParameter parameters;
    parameters.requestID = requestID_;
    parameters.vaultUID = vaultUID;
    parameters.secretUID = secretUID;
    return send<YelmEncodedSecretEntity>("encodedSecretForVault", "get_noxa_secret.php", parameters, std::move(token),
                                         [](const noxa::ValueDictionary& answer) {
                                             return platform::AsyncOutcome<YelmEncodedSecretEntity>::success(
                                                 readEncodedSecret(answer));
                                         });
}

platform::AsyncTask<std::optional<std::string>> YelmCredentialsStoreModel::addSecret(
    const std::string& encryptedSecret, const std::string& vaultUID, YelmSecretType secretType,
    const std::string& name, platform::CancellationToken token) {
    noxa::log::info("YelmCredentialsStoreModel::addSecret - addSecret");
    YelmAddVaultSecretParameter parameters;
    parameters.type = secretType;
    parameters.requestID = requestID_;
    parameters.name = name;
    parameters.encryptedSecret = encryptedSecret;
    parameters.vaultUID = vaultUID;
    return send<std::optional<std::string>>("addSecret", "save_noxa_vault_secret.php", parameters, std::move(token),
                                            [](const noxa::ValueDictionary& answer) {
                                                return platform::AsyncOutcome<std::optional<std::string>>::success(
                                                    readAddedSecret(answer));
                                            });
}

platform::AsyncTask<std::string> YelmCredentialsStoreModel::encryptedVaultKey(const std::string& vaultUID,
                                                                              platform::CancellationToken token) {
    noxa::log::info("YelmCredentialsStoreModel::encryptedVaultKey - encryptedVaultKey");
    YelmVaultSecretParameter parameters;
    parameters.requestID = requestID_;
    parameters.vaultUID = vaultUID;
    return send<std::string>("encryptedVaultKey", "get_noxa_vault_userkey.php", parameters, std::move(token),
                             [](const noxa::ValueDictionary& answer) {
                                 // A good answer without a usable key becomes a failure in
                                 // kErrorDomain, so success always carries a non-empty key.
                                 if (auto key = readVaultKey(answer)) {
                                     return platform::AsyncOutcome<std::string>::success(std::move(*key));
                                 }
                                 noxa::log::error("YelmCredentialsStoreModel::encryptedVaultKey - Error: {}",
                                                  kUserKeyNotFound);
                                 return platform::AsyncOutcome<std::string>::failure(
                                     errorWithDescription(kUserKeyNotFound));
                             });
}

std::optional<noxa::SecretBytes> YelmCredentialsStoreModel::decode(const YelmEncodedSecretEntity& secret,
                                                                   std::string_view vaultPassword) const {
    noxa::log::info("YelmCredentialsStoreModel::decode - decode...");
    // Step one: the sealed vault key (userkey) is opened with the vault password.
    const auto vaultKey = crypto_->decrypt(secret.userkey, vaultPassword);
    // A vault key that does not open ends here: the secret is sealed under
    // the vault key, never under an empty password.
    if (!vaultKey || vaultKey->empty()) return std::nullopt;
    // Step two: the opened key's bytes, viewed as text, are the password for the secret. The view
    // stays valid because vaultKey lives until the return.
    return crypto_->decrypt(secret.secretValue, textOf(*vaultKey));
}

std::optional<std::string> YelmCredentialsStoreModel::encode(std::string_view secret,
                                                             std::string_view encryptedVaultKey,
                                                             std::string_view vaultPassword) const {
    noxa::log::info("YelmCredentialsStoreModel::encode - encode...");
    // Same first step as decode. The opened key then seals the secret, so the stored value can be
    // opened only through the vault key.
    const auto vaultKey = crypto_->decrypt(encryptedVaultKey, vaultPassword);
    if (!vaultKey || vaultKey->empty()) return std::nullopt;
    return crypto_->encrypt(secret, textOf(*vaultKey));
}

InjectionStatus YelmCredentialsStoreModel::unlockAgent(const YelmDecodedSecretEntity& secret) {
    noxa::log::info("YelmCredentialsStoreModel::unlockAgent - unlockAgent");
    const auto commands = commandsSession_.lock();
    // The session window is gone: nothing can be sent.
    if (!commands) return InjectionStatus::CouldNotSeal;
    std::optional<noxa::ByteView> key;
    // The stored key is lent as a view, which stays valid for the call because the field lives as
    // long as the model.
    if (passwordManagerSecretKey_) key = passwordManagerSecretKey_->view();
    // Username and password go as views into the secret's bytes, valid only while the caller keeps
    // the secret unchanged.
    return commands->unlockWithUsername(CredentialRoad::Vault, textOf(secret.username), textOf(secret.password), key);
}

}  // namespace viewer
