#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/Bytes.h"
#include "noxautils/files/Value.h"
#include "noxautils/security/SecretBytes.h"
#include "viewer/vault/YelmCredentialsCrypto.h"
#include "viewer/vault/YelmCredentialsStore.h"
#include "viewer/vault/YelmHTTPSession.h"
#include "viewer/vault/YelmSystemCommandsExecutor.h"

namespace viewer {

// The only object that talks to the vault pages of the back end, and that
// opens, seals and injects secrets. Every page is a form POST to the vault
// service's base URL and the page name, with the common fields
// ("console_version", "console_type", "lang", "version", "username",
// "loginkey", "idrequest") and its own; an answer counts as good when its
// "retcode" is present, not empty and not "0".
//
// Threads: requests may be made from any thread; answers are read on the
// main queue. `decode` and `encode` run on the caller's thread. The fields
// are fixed at creation.
class YelmCredentialsStoreModel final : public YelmCredentialsStore {
public:
    static constexpr std::string_view kErrorDomain = "kCredentialsRequestError";
    static constexpr std::string_view kRequestFailed = "The request was failed";
    static constexpr std::string_view kUserKeyNotFound = "The user key was not found";
    static constexpr std::string_view kNoSessionAccount =
        "The vault cannot be opened: this session was started without the technician's user name or login key.";

    // The model of one opening of the vault window; nothing (logged) when
    // the account lacks its user name or login key, which every page needs.
    // `commandsSession`: the session window, for injection.
    // `passwordManagerSecretKey`: the agent's injection key as it stands now.
    // `language`: the viewer's language code for the pages' texts.
    static std::shared_ptr<YelmCredentialsStoreModel> init(std::shared_ptr<const YelmCredentialsCrypto> crypto,
                                                           std::string requestID, const YelmUserAccount& account,
                                                           std::shared_ptr<YelmNetworkSession> sessionManager,
                                                           std::weak_ptr<YelmSystemCommandsExecutor> commandsSession,
                                                           std::optional<noxa::ByteView> passwordManagerSecretKey,
                                                           std::string language);

    // Why the vault cannot be read for this account, as the technician is
    // told it: every page names the technician by the session's user name
    // and login key. Nothing when the account has both.
    static std::optional<std::string> unavailableReason(const YelmUserAccount& account);
    // The fields every page carries besides "idrequest".
    static noxa::ValueDictionary generateRequestDictionary(const YelmUserAccount& account, const std::string& language);
    // The page's URL below the vault service's base.
    static std::string url(std::string_view page);
    // Nothing when the answer is good; else "The request was failed".
    static std::optional<platform::AsyncError> checkResponse(const YelmRequestResult& result);
    static platform::AsyncError errorWithDescription(std::string_view description);

    // Readers of the pages' answers (good answers; the dictionaries come
    // from the back end and may hold anything).
    static std::vector<YelmVaultEntity> readVaultList(noxa::ValueDictionary answer);
    static YelmEncodedSecretEntity readEncodedSecret(noxa::ValueDictionary answer);
    static std::optional<std::string> readAddedSecret(const noxa::ValueDictionary& answer);
    // The sealed vault key; nothing when the answer has none.
    static std::optional<std::string> readVaultKey(const noxa::ValueDictionary& answer);

    platform::AsyncTask<std::vector<YelmVaultEntity>> load(YelmSecretType secretType,
                                                           platform::CancellationToken token) override;
    platform::AsyncTask<YelmEncodedSecretEntity> encodedSecretForVault(const std::string& vaultUID,
                                                                       const std::string& secretUID,
                                                                       platform::CancellationToken token) override;
    platform::AsyncTask<std::optional<std::string>> addSecret(const std::string& encryptedSecret,
                                                              const std::string& vaultUID, YelmSecretType secretType,
                                                              const std::string& name,
                                                              platform::CancellationToken token) override;
    platform::AsyncTask<std::string> encryptedVaultKey(const std::string& vaultUID,
                                                       platform::CancellationToken token) override;
    std::optional<noxa::SecretBytes> decode(const YelmEncodedSecretEntity& secret,
                                            std::string_view vaultPassword) const override;
    std::optional<std::string> encode(std::string_view secret, std::string_view encryptedVaultKey,
                                      std::string_view vaultPassword) const override;
    InjectionStatus unlockAgent(const YelmDecodedSecretEntity& secret) override;

    const std::string& requestID() const { return requestID_; }
    const noxa::ValueDictionary& requestDictionary() const { return requestDictionary_; }

    // Use `init`.
    struct Token {};
    YelmCredentialsStoreModel(Token, std::shared_ptr<const YelmCredentialsCrypto> crypto, std::string requestID,
                              std::shared_ptr<YelmNetworkSession> sessionManager,
                              std::weak_ptr<YelmSystemCommandsExecutor> commandsSession,
                              std::optional<noxa::ByteView> passwordManagerSecretKey,
                              noxa::ValueDictionary requestDictionary);

private:
    // Posts the page with the common fields and the parameter object's, and
    // reads a good answer with `read`.
    template <class T, class Parameters, class Read>
    platform::AsyncTask<T> send(const char* operation, std::string_view page, const Parameters& parameters,
                                platform::CancellationToken token, Read read, bool logErrors = true);

    const std::shared_ptr<const YelmCredentialsCrypto> crypto_;
    const std::shared_ptr<YelmNetworkSession> sessionManager_;
    const std::weak_ptr<YelmSystemCommandsExecutor> commandsSession_;
    const std::string requestID_;
    const std::optional<noxa::SecretBytes> passwordManagerSecretKey_;
    const noxa::ValueDictionary requestDictionary_;
};

}  // namespace viewer
