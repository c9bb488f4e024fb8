/*
 * Builds the vault objects for one opening of the vault window and hands out view models over
 * them. The factory makes the web session and the crypto object first, because the store model is
 * built over both, and it returns nothing when that model cannot be made. The view-model getter
 * then pairs that store model with the shared password cache for each requested secret type.
 */
#include "viewer/vault/YelmCredentialsStoreDependencyContainer.h"

#include "noxautils/utils/NoxaVersionUtils.h"

namespace viewer {

std::unique_ptr<YelmCredentialsStoreDependencyContainer> YelmCredentialsStoreDependencyContainer::initWithViewerRequestID(
    std::string requestID, const YelmUserAccount& account, std::weak_ptr<YelmSystemCommandsExecutor> commandsExecutor,
    std::optional<noxa::ByteView> injectionKey, std::string language) {
    // The constructor is private, so std::make_unique cannot reach it; new is called directly
    // inside the class instead.
    std::unique_ptr<YelmCredentialsStoreDependencyContainer> container(new YelmCredentialsStoreDependencyContainer());
    container->httpSession_ = httpSession(language);
    container->cryptoModel_ = cryptoModel();
    container->vaultsStoreModel_ = std::make_shared<YelmVaultsStoreModel>();
    container->credentialsListModel_ =
        YelmCredentialsStoreModel::init(container->cryptoModel_, std::move(requestID), account, container->httpSession_,
                                        std::move(commandsExecutor), injectionKey, std::move(language));
    // YelmCredentialsStoreModel::init gives null when the account lacks its user name or login
    // key, and the whole container is dropped with it.
    if (!container->credentialsListModel_) return nullptr;
    return container;
}

std::shared_ptr<YelmHTTPSession> YelmCredentialsStoreDependencyContainer::httpSession(const std::string& language) {
    YelmHTTPRequestSerializer requestSerializer;
    requestSerializer.setHeaders(dictionary(YelmTimeHeader{}));
    requestSerializer.setHeaders(dictionary(YelmVersionHeader{}));
    requestSerializer.setHeaders(dictionary(YelmArchitectureHeader{}));
    // The client's own headers, as the other back-end calls carry them.
    platform::setHeader(requestSerializer.headers, "User-Agent",
                        std::string(noxa::NoxaVersionUtils::kClientUserAgent));
    platform::setHeader(requestSerializer.headers, "Accept-Language", language.empty() ? "en" : language);
    return std::make_shared<YelmHTTPSession>(std::move(requestSerializer), YelmXMLResponseSerializer{});
}

std::shared_ptr<YelmVaultsListViewModel> YelmCredentialsStoreDependencyContainer::vaultsListViewModel(
    YelmSecretType type) {
    // Each call makes a new view model, while the store model and the password cache stay shared
    // by all of them.
    return std::make_shared<YelmVaultsListViewModel>(credentialsListModel_, vaultsStoreModel_, type);
}

std::shared_ptr<YelmCredStoreCrypto> YelmCredentialsStoreDependencyContainer::cryptoModel() {
    return std::make_shared<YelmCredStoreCrypto>();
}

}  // namespace viewer
