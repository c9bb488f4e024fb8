#pragma once

#include <memory>
#include <optional>
#include <string>

#include "noxautils/Bytes.h"
#include "viewer/vault/YelmCredStoreCrypto.h"
#include "viewer/vault/YelmCredentialsStoreModel.h"
#include "viewer/vault/YelmHTTPSession.h"
#include "viewer/vault/YelmVaultsListScenarios.h"
#include "viewer/vault/YelmVaultsStoreModel.h"

namespace viewer {

// Wires the vault for one opening of the vault window: a web session, the
// crypto object, the password cache and the vault model over them. The
// session window makes a new one each time the window opens.
class YelmCredentialsStoreDependencyContainer final : public YelmCredentialsStoreDependency {
public:
    // Nothing (logged) when the account lacks its user name or login key.
    // `commandsExecutor`: the session window. `injectionKey`: the agent's
    // credential-injection key as it stands now. `language`: the viewer's
    // language code.
    static std::unique_ptr<YelmCredentialsStoreDependencyContainer> initWithViewerRequestID(
        std::string requestID, const YelmUserAccount& account,
        std::weak_ptr<YelmSystemCommandsExecutor> commandsExecutor, std::optional<noxa::ByteView> injectionKey,
        std::string language);

    // A new web session: the time, version and architecture headers on
    // every request (the time taken now, once), with the client's
    // User-Agent and the viewer's language as Accept-Language ("en" when
    // none is known), answers read as XML.
    static std::shared_ptr<YelmHTTPSession> httpSession(const std::string& language);
    static std::shared_ptr<YelmCredStoreCrypto> cryptoModel();

    const std::shared_ptr<YelmHTTPSession>& getHttpSession() const { return httpSession_; }
    const std::shared_ptr<YelmCredStoreCrypto>& getCryptoModel() const { return cryptoModel_; }
    const std::shared_ptr<YelmCredentialsStoreModel>& credentialsListModel() const { return credentialsListModel_; }
    std::shared_ptr<YelmVaultsStoreModel> vaultsStoreModel() const override { return vaultsStoreModel_; }
    std::shared_ptr<YelmVaultsListViewModel> vaultsListViewModel(YelmSecretType type) override;

private:
    YelmCredentialsStoreDependencyContainer() = default;

    std::shared_ptr<YelmHTTPSession> httpSession_;
    std::shared_ptr<YelmCredStoreCrypto> cryptoModel_;
    std::shared_ptr<YelmCredentialsStoreModel> credentialsListModel_;
    std::shared_ptr<YelmVaultsStoreModel> vaultsStoreModel_;
};

}  // namespace viewer
