/*
 * Runs a development password-manager service on the back end's HTTPS test server for as long as
 * the object lives. The constructor builds a fixtures::LockwellService around a fixed development
 * account and the generated account contents. It then registers one responder that serves a static
 * page for single sign-on starts and hands every other request to the service. The destructor
 * removes that responder again; the constructor also appends the host to the run's configuration
 * and reports the credentials through `say`.
 */
#include "PeerLockwell.h"

#include <fstream>

#include "PeerLockwellAccount.h"
#include "noxautils/config/Configuration.h"

namespace devpeer {

namespace {

constexpr size_t kPendingPolls = 2;

fixtures::LockwellService::Account developmentAccount() {
    fixtures::LockwellService::Account account;
    account.email = "developer@example.com";
    account.password = "devpeer-password";
    account.passphrase = "devpeer-passphrase";
    account.mfaType = "google";
    account.mfaCode = "246810";
    return account;
}

// The page a browser lands on when a single sign-on starts; it holds no script and only tells the
// user to wait.
const char* kSignInPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Password manager</title></head>"
    "<body style=\"font-family:sans-serif;margin:48px\"><h2>Development password manager</h2>"
    "<p>You are signed in as developer@example.com. The viewer completes the sign-in in a few seconds; "
    "this window then closes.</p></body></html>";

}  // namespace

PeerLockwell::PeerLockwell(fixtures::HttpsTestServer& backEnd, const std::string& host,
                           const std::filesystem::path& configFile, const std::function<void(const std::string&)>& say)
    : backEnd_(backEnd) {
    const auto account = developmentAccount();
    // The viewer sends the configured application token; the service knows
    // the same one.
    service_ = std::make_unique<fixtures::LockwellService>(noxa::Configuration().get("lockwell.app_token"), account);
    service_->setContents(PeerLockwellAccount::contents());
    // The lambda keeps a raw pointer to the service; it stays valid because service_ is owned here
    // and the destructor body removes the responder before the members are destroyed.
    responder_ = backEnd.addResponder(
        [service = service_.get()](const fixtures::ReceivedRequest& request) -> std::optional<fixtures::ScriptedAnswer> {
            // rfind at position 0 is a prefix test, so "/?sso_initiate_token=abc" matches but
            // "/x?sso_initiate_token=abc" does not.
            if (request.method == "GET" && request.target.rfind("/?sso_initiate_token=", 0) == 0) {
                auto page = fixtures::answer(kSignInPage);
                page.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
                return page;
            }
            // Each single sign-on stays pending for two polls.
            if (request.target == "/api/v2/sso/initiate") service->setPendingPolls(kPendingPolls);
            return service->answer(request);
        });
    // Append mode keeps lines other parts of the peer wrote; the temporary stream flushes and
    // closes at the end of the statement.
    std::ofstream(configFile, std::ios::app) << "endpoints.lockwell_host = " << host << "\n";
    say("the password manager (any data centre) knows \"" + account.email + "\", password \"" + account.password +
        "\", passphrase \"" + account.passphrase + "\", authenticator code " + account.mfaCode +
        "; its single sign-on completes after two polls");
    say(PeerLockwellAccount::summary());
}

PeerLockwell::~PeerLockwell() { backEnd_.removeResponder(responder_); }

}  // namespace devpeer
