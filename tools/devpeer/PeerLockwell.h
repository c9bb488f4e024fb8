#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/lockwell/LockwellService.h"

namespace devpeer {

// The password-manager service of the development peer, on the back end's
// server: one account with a second factor (printed at start), a single
// sign-on page that completes after two pending polls, and token renewal.
// Every data centre's host is the back end; the run's configuration gets
// that host.
class PeerLockwell {
public:
    PeerLockwell(fixtures::HttpsTestServer& backEnd, const std::string& host, const std::filesystem::path& configFile,
                 const std::function<void(const std::string&)>& say);
    ~PeerLockwell();
    PeerLockwell(const PeerLockwell&) = delete;
    PeerLockwell& operator=(const PeerLockwell&) = delete;

private:
    fixtures::HttpsTestServer& backEnd_;
    std::unique_ptr<fixtures::LockwellService> service_;
    fixtures::HttpsTestServer::ResponderId responder_ = 0;
};

}  // namespace devpeer
