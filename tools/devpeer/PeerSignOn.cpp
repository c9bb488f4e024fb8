/*
 * Answers the fake back end's single sign-on requests and serves the pages they point to. The
 * constructor derives a second technician from the developer's account by replacing its
 * credentials and appending a custom login form that points at /sso/welcome. serveOn registers
 * that account and installs respond as a back-end responder. A request for the sign-on address
 * resets the status counter, so each sign-on gets exactly one "waiting" answer before the accounts
 * are offered.
 */
#include "PeerSignOn.h"

#include <nlohmann/json.hpp>

namespace devpeer {

namespace {

// Every JSON answer is status 200 with the serialised body.
fixtures::ScriptedAnswer json(const nlohmann::json& body) {
    return {200, {{"Content-Type", "application/json"}}, body.dump()};
}

// The title is inserted unescaped into both the title element and the heading.
fixtures::ScriptedAnswer page(const std::string& title, const std::string& body) {
    return {200,
            {{"Content-Type", "text/html; charset=utf-8"}},
            "<!doctype html><html><head><title>" + title + "</title></head>"
            "<body style=\"font-family:sans-serif;background:#1c1f24;color:#e8eaed;padding:24px\">"
            "<h2>" + title + "</h2>" + body + "</body></html>"};
}

// Wraps one account's fields under the loginAccountOption key, as one element of
// loginAccountOptions.
nlohmann::json option(const std::string& email, const std::string& label, const std::string& token,
                      const std::string& region, const std::string& regionName) {
    return {{"loginAccountOption",
             {{"email", email}, {"label", label}, {"loginToken", token}, {"region", region},
              {"regionFriendlyName", regionName}}}};
}

}  // namespace

PeerSignOn::PeerSignOn(std::string host, fixtures::TechAccount developer, std::function<void(const std::string&)> say)
    : host_(std::move(host)), developer_(std::move(developer)), say_(std::move(say)) {
    // Fields that are not overridden below are copied from the developer.
    second_ = developer_;
    second_.userName = "sam@example.com";
    second_.loginToken = "devpeer-login-token-2";
    second_.loginKey = "devpeer-login-key-2";
    second_.newDeviceToken = "devpeer-device-token-2";
    // Appended to the copied session elements, so the developer's own elements stay in place.
    second_.sessionElements += "<custom_login_form><url>https://" + host_ + "/sso/welcome</url></custom_login_form>";
}

void PeerSignOn::serveOn(fixtures::HttpsTestServer& backEnd, fixtures::FakeTechWebService& techws) {
    techws.addAccount(second_);
    // The responder captures this, so this object must outlive the back end's use of it.
    backEnd.addResponder([this](const fixtures::ReceivedRequest& request) { return respond(request); });
}

std::optional<fixtures::ScriptedAnswer> PeerSignOn::respond(const fixtures::ReceivedRequest& request) {
    // The query string is dropped, so "/sso/signin?token=..." matches "/sso/signin".
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (path == "/v2/console/getSsoLoginUrl") {
        statusChecks_ = 0;
        say_("the console asked for single sign-on; it opens https://" + host_ + "/sso/signin in the browser");
        return json({{"retcode", "0x00000001"},
                     {"token", kToken},
                     {"url", "https://" + host_ + "/sso/signin?token=" + kToken}});
    }
    if (path == "/v2/console/getSsoLoginTokenStatus") {
        // Post-increment: the first check after a reset sees 0 and gets "waiting"; every later
        // check gets "finished".
        if (statusChecks_++ == 0) {
            say_("sign-on status: waiting (check again in 2 s)");
            return json({{"retcode", "0x00000001"}, {"status", "waiting"}, {"check_interval_seconds", 2}});
        }
        say_("sign-on status: finished, two accounts offered");
        return json({{"retcode", "0x00000001"},
                     {"status", "finished"},
                     {"loginAccountOptions",
                      {option(developer_.userName, "Developer", developer_.loginToken, "eu", "Europe"),
                       option(second_.userName, "Sam Support (web form first)", second_.loginToken, "us",
                              "United States")}}});
    }
    if (path == "/v2/console/cancelLoginToken") {
        say_("the console gave its sign-on token back");
        return json({{"retcode", "0x00000001"}});
    }
    if (path == "/sso/signin") {
        return page("Signed in", "<p>You are signed in. Go back to the console.</p>");
    }
    if (path == "/sso/welcome") {
        say_("the console shows the sign-in web form");
        return page("Welcome, Sam",
                    "<p>Please read the house rules before you start.</p>"
                    "<p><a href=\"https://" + host_ + "/sso/welcome#continue\">Continue to the console</a> &middot; "
                    "<a href=\"https://" + host_ + "/sso/welcome#back\">Back to sign-in</a></p>");
    }
    if (path == "/sso/recover_password.php") {
        return page("Reset your password", "<p>A reset link is on its way.</p>");
    }
    // Other paths are not answered here.
    return std::nullopt;
}

}  // namespace devpeer
