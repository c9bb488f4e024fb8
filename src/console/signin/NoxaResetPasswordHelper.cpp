#include "console/signin/NoxaResetPasswordHelper.h"

#include "console/signin/SignInBrowser.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"

namespace console {

std::string NoxaResetPasswordHelper::resetPasswordURLForEmail(const std::string& email) {
    std::string url = noxa::NoxaEndpointsManager::sharedInstance().stForgotPasswordURL();
    // The page keeps any query items of its own; the item goes before a
    // fragment, should the address carry one.
    std::string fragment;
    if (const size_t hash = url.find('#'); hash != std::string::npos) {
        fragment = url.substr(hash);
        url.resize(hash);
    }
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "email=" + encodeQueryValue(email);
    return url + fragment;
}

void NoxaResetPasswordHelper::resetPasswordForEmail(const std::string& email,
                                                    platform::URLOpener::NotOpened notOpened) {
    openInBrowser(resetPasswordURLForEmail(email), std::move(notOpened));
}

}  // namespace console
