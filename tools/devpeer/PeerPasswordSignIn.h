#pragma once

#include <functional>
#include <string>

#include "fixtures/techws/FakePreLoginService.h"

namespace devpeer {

// The password sign-in of the development peer: the sign-in service's
// pre-login with its development accounts, and the console's sign-in
// method, chosen by the environment variable SIGNIN ("password"; anything
// else keeps single sign-on).
class PeerPasswordSignIn {
public:
    PeerPasswordSignIn(const fixtures::TechAccount& developer, std::function<void(const std::string&)> say);

    void serveOn(fixtures::HttpsTestServer& backEnd, fixtures::FakeTechWebService& techws);
    // The configuration lines that choose the sign-in method; tells the
    // accounts when it is the password.
    std::string configLines() const;

private:
    fixtures::FakePreLoginService service_;
    std::function<void(const std::string&)> say_;
};

}  // namespace devpeer
