/*
 * Carries the base sign-in model's hooks onto this viewer's parts. Outgoing requests become
 * VuComServerComm form posts, and their answers go back to the base's processResponse or
 * processRequestFaildWithCode. The single sign-on page opens in a window from the factory, and
 * credentials are read, written and removed through a LockwellSafeSettings for the technician. The
 * model is made only through make, because it hands weak and shared pointers to itself to windows
 * and requests. While any request is out, keepAlive_ holds the model, and the last answer releases
 * it.
 */
#include "viewer/lockwell/NoxaLockwellLoginModel.h"

#include <algorithm>

#include "noxautils/log/Log.h"

namespace viewer {

std::shared_ptr<NoxaLockwellLoginModel> NoxaLockwellLoginModel::make(const std::string& region,
                                                                     std::string techUsername,
                                                                     std::string appClientName, Services services) {
    // Built with new rather than make_shared because the constructor is private.
    return std::shared_ptr<NoxaLockwellLoginModel>(
        new NoxaLockwellLoginModel(region, std::move(techUsername), std::move(appClientName), std::move(services)));
}

NoxaLockwellLoginModel::NoxaLockwellLoginModel(const std::string& region, std::string techUsername,
                                               std::string appClientName, Services services)
    : NoxaLockwellLoginModelBase(region, services.service.value_or(noxa::LockwellServiceSettings::fromConfiguration())),
      techUsername_(std::move(techUsername)),
      appClientName_(std::move(appClientName)),
      services_(std::move(services)) {}

NoxaLockwellLoginModel::~NoxaLockwellLoginModel() {
    // Moving the window out leaves webWindow_ empty before close. The window's callback cannot
    // lock a model that is being destroyed, so no cancel reaches the delegate.
    if (auto window = std::move(webWindow_)) window->close();
}

void NoxaLockwellLoginModel::openWebLoginViewForUrl(const std::optional<std::string>& url) {
    // With no URL or no window factory, nothing opens and no cancel is reported.
    if (!url || !services_.webWindows) return;
    noxa::log::info("Showing login web window");
    // A window already open is closed before a new one replaces it; its close callback may report
    // a cancel.
    if (webWindow_) webWindow_->close();
    webWindow_ = services_.webWindows();
    if (!webWindow_) return;
    // The callback holds the model weakly, so an open window does not keep the model alive.
    const std::weak_ptr<NoxaLockwellLoginModelBase> weak = weak_from_this();
    webWindow_->open(*url, [weak] {
        if (const auto self = std::static_pointer_cast<NoxaLockwellLoginModel>(weak.lock())) {
            self->webWindowWillClose();
        }
    });
}

void NoxaLockwellLoginModel::webWindowWillClose() {
    webWindow_.reset();
    // Every close of the window, by the user or by the code, ends here and is reported to the
    // delegate as a canceled single sign-on.
    if (const auto listener = delegate().lock()) listener->ssoLoginCanceled();
}

void NoxaLockwellLoginModel::closeLoginWebView() {
    // The window's close reaches `webWindowWillClose`.
    if (const auto window = webWindow_) window->close();
    // Reset here as well, in case the window's close callback has not run yet, so webWindowOpen
    // reads false at once.
    webWindow_.reset();
}

void NoxaLockwellLoginModel::sendPostRequestToServer(const std::string& apiBase, const std::string& path,
                                                     const Fields& parameters, const std::optional<Fields>& headers) {
    // A shared pointer to the model, so that the request's weak delegate and keepAlive_ can refer
    // to it; make ensures the model is owned this way.
    const auto self = std::static_pointer_cast<NoxaLockwellLoginModel>(shared_from_this());
    auto comm = std::make_shared<VuComServerComm>(std::weak_ptr<VuComServerCommDelegate>(self), apiBase, path,
                                                  VuComServerComm::kStandardPort);
    comm->setSubmitMethodType(VuComServerComm::SubmitMethod::Post);
    comm->setRequestType(VuComServerComm::RequestType::Plain);
    comm->setProcessUnauthorized(true);
    // The service speaks JSON: passwords and passphrases go out as they were
    // typed, whatever their script.
    comm->setTextEncoding(noxa::TextEncoding::UTF8);
    // Parameters go out as form fields and headers in the given order. The client-app header is
    // added last, and only when a name was given.
    for (const auto& [key, value] : parameters) comm->addParam(key, value);
    if (headers) {
        for (const auto& [name, value] : *headers) comm->addHeader(name, value);
    }
    if (!appClientName_.empty()) comm->addHeader("x-client-app", appClientName_);
    // The request stays in comms_ until its answer or failure, and keepAlive_ keeps the model
    // while any request is out.
    comms_.push_back(comm);
    keepAlive_ = self;
    comm->postDataAsync();
}

void NoxaLockwellLoginModel::VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                                             uint32_t /*preferredPort*/) {
    // A local copy of keepAlive_, because finished may reset the member while the model must
    // outlive this call.
    const auto hold = keepAlive_;
    processResponse(responseText);
    finished(client);
}

void NoxaLockwellLoginModel::VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) {
    const auto hold = keepAlive_;
    processRequestFaildWithCode(responseCode, client.responseText());
    finished(client);
}

void NoxaLockwellLoginModel::finished(VuComServerComm& client) {
    // Removes by address; an answer for a request not in comms_ removes nothing. When the last
    // request goes, keepAlive_ is dropped and the model may be destroyed on return.
    std::erase_if(comms_, [&client](const auto& comm) { return comm.get() == &client; });
    if (comms_.empty()) keepAlive_.reset();
}

LockwellSafeSettings NoxaLockwellLoginModel::settings() const {
    // A fresh settings object on each call, for this technician, store and identity.
    return LockwellSafeSettings(techUsername_, services_.store, services_.identity);
}

void NoxaLockwellLoginModel::loadCreds(std::function<void(noxa::NoxaLockwellLoginResult)> done) {
    // The load's success flag is ignored. A failed load still answers with the handed object's
    // fields, so the e-mail comes back empty and the data centre as that object holds it.
    settings().loadLockWellSettings([done = std::move(done)](bool /*loaded*/, LockwellSafeSettings stored) {
        noxa::NoxaLockwellLoginResult result;
        result.email = stored.email.value_or("");
        result.accountEndPoint = stored.datacenter;
        // Field names cross over: the passphrase is kept in apiPhrase, the result's legacy token
        // in apiToken and its API token in apiSecret. saveCreds writes the same pairing.
        result.encryptedPassphrase = stored.apiPhrase;
        result.legacyToken = stored.apiToken;
        result.apiToken = stored.apiSecret;
        result.accessToken = stored.accessToken;
        result.refreshToken = stored.refreshToken;
        done(std::move(result));
    });
}

void NoxaLockwellLoginModel::saveCreds(const noxa::NoxaLockwellLoginResult& result) {
    LockwellSafeSettings stored = settings();
    stored.email = result.email.value_or("");
    stored.datacenter = result.accountEndPoint;
    // The passphrase goes into both apiPassPhrase and apiPhrase; only apiPhrase is read back by
    // loadCreds.
    stored.apiPassPhrase = result.encryptedPassphrase.value_or("");
    stored.apiPhrase = result.encryptedPassphrase.value_or("");
    stored.apiToken = result.legacyToken.value_or("");
    stored.apiSecret = result.apiToken.value_or("");
    stored.accessToken = result.accessToken;
    stored.refreshToken = result.refreshToken;
    // Marked as single sign-on, so a later load takes the record as its entries read instead of
    // needing every key entry.
    stored.isSSO = true;
    stored.saveLockWellSettings([](bool saved) {
        if (!saved) noxa::log::error("NoxaLockwellLoginModel::saveCreds - The sign-in could not be stored");
    });
}

// Removes the technician's record without waiting for or checking the outcome.
void NoxaLockwellLoginModel::deleteCreds() { settings().deleteLockWellSettings(); }

}  // namespace viewer
