/*
 * Wraps the fake pre-login service with its development accounts and decides, from the SIGNIN
 * environment variable, whether the run's configuration selects password sign-in. serveOn only
 * forwards to the service. configLines returns the configuration line and announces the accounts
 * through `say` only when SIGNIN is exactly "password".
 */
#include "PeerPasswordSignIn.h"

#include <cstdlib>

namespace devpeer {

PeerPasswordSignIn::PeerPasswordSignIn(const fixtures::TechAccount& developer,
                                       std::function<void(const std::string&)> say)
    : service_(developer), say_(std::move(say)) {}

void PeerPasswordSignIn::serveOn(fixtures::HttpsTestServer& backEnd, fixtures::FakeTechWebService& techws) {
    service_.serveOn(backEnd, techws);
}

std::string PeerPasswordSignIn::configLines() const {
    const char* method = std::getenv("SIGNIN");
    // Unset, or any other value including "Password", gives an empty string, so nothing is
    // announced and single sign-on stays; each call reads the variable afresh.
    if (method == nullptr || std::string(method) != "password") return {};
    say_(std::string("password sign-in: \"") + fixtures::FakePreLoginService::kDeveloper + "\" (two accounts) and \"" +
         fixtures::FakePreLoginService::kTwoFactorUser + "\" (two-factor code " +
         fixtures::FakePreLoginService::kTwoFactorCode + "), both with the development password \"" +
         fixtures::FakePreLoginService::kPassword + "\"");
    return "signin.method = password\n";
}

}  // namespace devpeer
