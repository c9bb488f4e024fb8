/*
 * Sends one password pre-login as a form post and turns the XML answer into `NoxaPreLoginResults`.
 * `preLoginUser` keeps the callback and user name, builds the parameters and the optional
 * device-token header, and starts the call with itself as a weak delegate. The client then calls
 * back either `VuComServerCommResponseReceived`, which parses through `readPreLoginAnswer`, or
 * `VuComServerCommRequestFailed`, which records the failure. Both paths end in `finish`, which
 * hands the results to the stored callback. `readPreLoginAnswer` reads the code with the tag
 * reader first and builds the element tree only for a success.
 */
#include "console/signin/NoxaPreLogin.h"

#include "console/backend/Util.h"
#include "console/signin/Login.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "platform/XmlElement.h"

namespace console {

namespace {

// The text of the element's first child of that name; empty when absent.
std::string childText(const platform::XmlElement& element, std::string_view name) {
    const auto children = element.elementsForName(name);
    if (children.empty()) return {};
    std::string text = children.front().stringValue();
    // The text is capped by `std::string` length, so a longer value keeps only its first
    // `kMaxSsoFieldLength` chars.
    if (text.size() > kMaxSsoFieldLength) text.resize(kMaxSsoFieldLength);
    return text;
}

}  // namespace

NoxaPreLoginResults readPreLoginAnswer(std::string_view response, const std::string& username) {
    NoxaPreLoginResults results;
    const noxa::NoxaXMLReader reader{std::string(response)};
    // An answer with no "retcode" takes the `kLoginNoAnswer` code and skips both branches below,
    // so it comes back with no options and no error data.
    results.code = reader.stringValueForTag("retcode", kLoginNoAnswer);
    if (results.code == kLoginSucceeded) {
        // Only a success needs the full tree. A success whose body does not parse becomes
        // `kLoginEmptyAnswer` and returns with no options.
        const auto root = platform::XmlElement::parse(response);
        if (!root) {
            results.code = std::string(kLoginEmptyAnswer);
            return results;
        }
        // The first list, and every option in it in document order.
        const auto lists = root->elementsForName("loginAccountOptions");
        // A success without a list is still a success, just with zero account options.
        if (lists.empty()) return results;
        const auto options = lists.front().elementsForName("loginAccountOption");
        // The warning is logged once, before the loop. For example, if the cap were 10 and 12
        // options arrived, the break below keeps the first 10 in document order.
        if (options.size() > kMaxLoginAccountOptions) {
            noxa::log::error("NoxaPreLogin - {} account options; the first {} are taken", options.size(),
                             kMaxLoginAccountOptions);
        }
        for (const auto& element : options) {
            if (results.loginAccountOptions.size() == kMaxLoginAccountOptions) break;
            NoxaLoginAccountOption option;
            // The user name comes from the request, not from the answer.
            option.username = username;
            option.label = childText(element, "label");
            option.loginToken = childText(element, "loginToken");
            option.region = childText(element, "region");
            option.regionFriendlyName = childText(element, "regionFriendlyName");
            results.loginAccountOptions.push_back(std::move(option));
        }
    } else if (results.code == kLoginRefused) {
        // This is read only on a refusal; the value is false when the tag is absent.
        results.is2FARequired = reader.boolValueForTag("twofactorauthenticationreq", false);
        std::string revoke;
        // The revoke address is set only when the tag is present, so an absent tag leaves the
        // optional empty.
        if (reader.internalStringValueForTag("cancel2faurl", &revoke, "")) results.twoFARevokeURL = revoke;
        // Error data exists only for a refusal; every other code leaves it empty.
        results.errorData.emplace();
        results.errorData->parseFromXML(reader);
    }
    return results;
}

std::shared_ptr<NoxaPreLogin> NoxaPreLogin::create() {
    return create(noxa::NoxaEndpointsManager::sharedInstance().stPreloginURL());
}

std::shared_ptr<NoxaPreLogin> NoxaPreLogin::create(std::string url) {
    return std::make_shared<NoxaPreLogin>(std::move(url));
}

NoxaPreLogin::NoxaPreLogin(std::string url) : url_(std::move(url)) {}

void NoxaPreLogin::preLoginUser(const std::string& username, const std::string& password,
                                const std::optional<std::string>& deviceToken,
                                const std::optional<std::string>& twoFACode, Callback callback) {
    callback_ = std::move(callback);
    username_ = username;
    VuComServerComm::Params params{
        {"username", username},
        {"passwd", password},
        {"lang", VuComServerComm::languageCode()},
        {"version", noxa::Bundle::appVersion()},
        {"console_type", "mac"},
    };
    // Device-info entries are assigned with `[]`, so one sharing a name with a field above
    // replaces that field.
    for (auto& [name, value] : Util::getDeviceInfo()) params[name] = value;
    // The code is sent only on the second request, the one made after a refusal that asked for it.
    if (twoFACode) params["tfacode"] = *twoFACode;

    // No session data: the sign-in has none yet.
    httpClient_ = VuComServerComm::create(weak_from_this());
    // The parameters include the password, which is why no log line here prints them.
    httpClient_->addParamsDict(params);
    // The header's name is derived from the user name.
    if (deviceToken) httpClient_->addHeader(Login::deviceTokenHeaderName(username), *deviceToken);
    // Only the presence of a token or code is logged, never its value.
    noxa::log::info("NoxaPreLogin::preLoginUser - signing in{}{}", deviceToken ? " with a device token" : "",
                    twoFACode ? " with a two-factor code" : "");
    httpClient_->callComServerURL(url_);
}

void NoxaPreLogin::VuComServerCommResponseReceived(VuComServerComm& /*call*/, const std::string& response) {
    // `username_` is the name saved when the request was sent.
    const NoxaPreLoginResults results = readPreLoginAnswer(response, username_);
    noxa::log::info("NoxaPreLogin::responseReceived - code {}, {} account option(s){}", results.code,
                    results.loginAccountOptions.size(), results.is2FARequired ? ", two-factor code required" : "");
    finish(results);
}

void NoxaPreLogin::VuComServerCommRequestFailed(VuComServerComm& /*call*/, const ComServerError& error) {
    // The client describes failures with the answer already redacted.
    noxa::log::error("NoxaPreLogin - HTTP error: {} ({})", error.description, error.code);
    // A failed call keeps the default code and records only the failure.
    NoxaPreLoginResults results;
    results.callFailure = error;
    finish(results);
}

void NoxaPreLogin::finish(const NoxaPreLoginResults& results) {
    if (callback_) callback_(results);
}

}  // namespace console
