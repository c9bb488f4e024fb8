#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/techws/FakeTechWebService.h"

namespace devpeer {

// The sign-in service's single sign-on on the development back end: hands
// out one sign-on token and the address of a sign-in page on the peer,
// answers the first status check "waiting" (check again in 2 s) and every
// later one with two accounts: the development technician, and a second
// technician whose sign-in first shows a web form on the peer ("#continue"
// enters the console). It also serves that page and the password-reset
// page.
//
// Thread safety: the responder runs on the server's thread; `say` must be
// callable from it.
class PeerSignOn {
public:
    static constexpr const char* kToken = "devpeer-sso-token";

    PeerSignOn(std::string host, fixtures::TechAccount developer, std::function<void(const std::string&)> say);

    // Adds the second technician to the technician web service and the
    // pages to the back end.
    void serveOn(fixtures::HttpsTestServer& backEnd, fixtures::FakeTechWebService& techws);

    const fixtures::TechAccount& secondTechnician() const { return second_; }

private:
    std::optional<fixtures::ScriptedAnswer> respond(const fixtures::ReceivedRequest& request);

    std::string host_;
    fixtures::TechAccount developer_;
    fixtures::TechAccount second_;
    std::function<void(const std::string&)> say_;
    std::atomic<int> statusChecks_{0};
};

}  // namespace devpeer
