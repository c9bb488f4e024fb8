#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/lockwell/NoxaLockwellLoginModelBase.h"
#include "platform/SecretStore.h"
#include "viewer/backend/VuComServerComm.h"
#include "viewer/lockwell/LockwellSafeSettings.h"
#include "viewer/lockwell/LockwellWebLoginWindow.h"

namespace viewer {

// The viewer's sign-in to the password-manager service: requests go out as
// plain UTF-8 form posts over `VuComServerComm` on port 443, the single
// sign-on page opens in a web window of the window factory, and the tokens
// go into the technician's stored record (`LockwellSafeSettings`).
//
// Requests in flight keep the model alive, so its owner may drop it at any
// time; a late answer still reaches the delegate.
//
// Threads: main thread only.
class NoxaLockwellLoginModel final : public noxa::NoxaLockwellLoginModelBase, public VuComServerCommDelegate {
public:
    struct Services {
        std::shared_ptr<platform::SecretStore> store;
        LockwellWebLoginWindowFactory webWindows;
        LockwellIdentity identity = LockwellIdentity::current();
        // None: the configuration's, read as each model is made.
        std::optional<noxa::LockwellServiceSettings> service;
    };

    // (initWithRegion) For the data centre, the technician's back-end user
    // name (which selects the record) and the viewer's descriptive name
    // (sent as "x-client-app").
    static std::shared_ptr<NoxaLockwellLoginModel> make(const std::string& region, std::string techUsername,
                                                         std::string appClientName, Services services);
    ~NoxaLockwellLoginModel() override;

    // Starts the single sign-on (the window it started from is the web
    // window's factory's business).
    void doSSOLoginWithWindows() { doSSOLogin(); }

    size_t requestsInFlight() const { return comms_.size(); }
    bool webWindowOpen() const { return webWindow_ != nullptr; }

    void VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                         uint32_t preferredPort) override;
    void VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) override;

protected:
    void openWebLoginViewForUrl(const std::optional<std::string>& url) override;
    void closeLoginWebView() override;
    void sendPostRequestToServer(const std::string& apiBase, const std::string& path, const Fields& parameters,
                                 const std::optional<Fields>& headers) override;
    void loadCreds(std::function<void(noxa::NoxaLockwellLoginResult)> done) override;
    void saveCreds(const noxa::NoxaLockwellLoginResult& result) override;
    void deleteCreds() override;

private:
    NoxaLockwellLoginModel(const std::string& region, std::string techUsername, std::string appClientName,
                           Services services);
    LockwellSafeSettings settings() const;
    // Drops the finished request; the last one lets the model go.
    void finished(VuComServerComm& client);
    void webWindowWillClose();

    std::vector<std::shared_ptr<VuComServerComm>> comms_;
    std::string techUsername_;
    std::string appClientName_;
    Services services_;
    std::shared_ptr<LockwellWebLoginWindow> webWindow_;
    // Held while requests are out: the transport holds its delegate weakly.
    std::shared_ptr<NoxaLockwellLoginModel> keepAlive_;
};

}  // namespace viewer
