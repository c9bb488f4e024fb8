/*
 * Drives the password-manager sign-in for one session window and builds the feature with the
 * viewer's own services. An opening stores the request, makes the sign-in controller the first
 * time only, and then loads the stored record. A valid record leads to a silent token renewal; an
 * invalid one shows the login form. A successful sign-in or renewal shows the credential picker,
 * which is made once and shares the feature's store, identity and service. A failed renewal falls
 * back to the form.
 */
#include "viewer/lockwellui/LockwellSignInFeature.h"

#include <QDesktopServices>
#include <QUrl>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "platform/qt/KeychainSecretStore.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/lockwell/LockwellSafeSettings.h"

namespace viewer {

void LockwellSignInFeature::open(const LockwellRequest& request, QWidget* sessionWindow) {
    request_ = request;
    sessionWindow_ = sessionWindow;
    if (!controller_) {
        // Later openings reuse this controller, so it keeps the technician and client names of the
        // first request. weak_from_this needs the feature to be owned by a shared_ptr, as
        // makeLockwellSignIn does.
        controller_ = std::make_shared<LockwellLoginViewController>(sessionWindow, weak_from_this(),
                                                                    request.technicianUsername, request.clientName,
                                                                    services_);
    }
    LockwellSafeSettings stored(request.technicianUsername, services_.model.store, services_.model.identity);
    // The callback holds only a weak reference, so a feature released before the record loads is
    // skipped rather than kept alive.
    stored.loadLockWellSettings([weak = weak_from_this()](bool valid, const LockwellSafeSettings& /*settings*/) {
        const auto self = weak.lock();
        if (!self || !self->controller_) return;
        if (valid) {
            self->controller_->refreshToken();
        } else {
            // request_ is read when the callback runs, so a newer opening's SSO flag applies.
            self->controller_->doLogin(self->request_.ssoLogin);
        }
    });
}

void LockwellSignInFeature::didLockwellLoginSuccessfully() {
    noxa::log::info("LockwellSignInFeature - Signed in to the password manager");
    if (!picker_) {
        LockwellCredSelectViewController::Services services;
        services.language = services_.language;
        services.model.store = services_.model.store;
        services.model.identity = services_.model.identity;
        services.model.service = services_.model.service;
        services.model.clipboard = std::make_shared<QtLockwellClipboard>();
        services.model.openUrl = services_.openUrl;
        picker_ = LockwellCredSelectViewController::initWithMainWindow(
            sessionWindow_, weak_from_this(), request_.executor, request_.technicianUsername, request_.clientName,
            std::move(services));
    }
    // The flags are applied again on every success, because the request may have changed since the
    // picker was made.
    picker_->setAutoFillEnabled(request_.autoFill);
    picker_->setIsLoginContext(request_.loginContext);
    picker_->showFormFromWindow(sessionWindow_);
    if (onSignedIn_) onSignedIn_();
}

void LockwellSignInFeature::didLockwellLogOut() {
    // The sign-in starts again; the record is gone, so it shows its form.
    open(request_, sessionWindow_);
}

void LockwellSignInFeature::didGetCredentialsForLogin(const std::string& username, const std::string& password) {
    if (request_.credentialsForLogin) request_.credentialsForLogin(username, password);
}

void LockwellSignInFeature::setAutoFill(bool enabled) {
    request_.autoFill = enabled;
    if (picker_) picker_->setAutoFillEnabled(enabled);
}

void LockwellSignInFeature::closePicker() {
    if (picker_) picker_->close();
}

void LockwellSignInFeature::didRefreshTokenFailed() {
    if (controller_) controller_->doLogin(request_.ssoLogin);
}

namespace {

LockwellWebLoginWindowFactory& webWindows() {
    // Made on first use and empty until setLockwellWebWindows fills it.
    static LockwellWebLoginWindowFactory factory;
    return factory;
}

}  // namespace

void setLockwellWebWindows(LockwellWebLoginWindowFactory factory) { webWindows() = std::move(factory); }

std::shared_ptr<LockwellSignInFeature> makeLockwellSignIn(bool stagingSSO) {
    // One store for the process: the keyring's session is shared.
    static const std::shared_ptr<platform::SecretStore> store = platform::openSecretStore("farlink-viewer");
    LockwellLoginViewController::Services services;
    services.language = [](const std::string& key) { return VuLanguage::get(key); };
    services.model.store = store;
    // Reads the factory on each call, so a factory installed later also reaches features built
    // before it; with none installed this yields nullptr.
    services.model.webWindows = [] {
        const auto& factory = webWindows();
        return factory ? factory() : nullptr;
    };
    services.stagingSSO = stagingSSO;
    services.adminPage = noxa::Configuration::shared().get("lockwell.admin_page");
    services.openUrl = [](const std::string& address) {
        const QUrl url(QString::fromStdString(address));
        // Addresses with any other scheme are ignored without notice.
        if (url.scheme() == "https" || url.scheme() == "http") QDesktopServices::openUrl(url);
    };
    return std::make_shared<LockwellSignInFeature>(std::move(services));
}

}  // namespace viewer
