/*
 * Turns one sign-in request into a form post to the technician web service, and its XML answer
 * into a `LoginValidation`. `validateUser` stores the completion and names the user in the result.
 * It then builds a back-end client that refers back to this `Login` weakly, adds the parameters
 * and the optional device-token header, and posts. The client answers through one of the two
 * delegate methods, each of which fills `result_` and calls `finish` to run the stored completion.
 */
#include "console/signin/Login.h"

#include "console/backend/ConsoleKeepAlive.h"
#include "console/backend/Util.h"
#include "console/common/ConfigIniManager.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/NoxaXMLReader.h"

namespace console {

namespace {

// Separates an absent tag from a present but empty one: the answer is nullopt only when the reader
// reports the tag missing.
std::optional<std::string> presentValue(const noxa::NoxaXMLReader& reader, std::string_view tag) {
    std::string value;
    if (!reader.internalStringValueForTag(tag, &value, "")) return std::nullopt;
    return value;
}

// Strips spaces, tabs, CR and LF from both ends, and text made only of those gives an empty
// string; e.g. "\n  abc \r\n" has first 3, last 5, length 5-3+1 = 3, giving "abc".
std::string trimmedOfBlanksAndLineBreaks(std::string_view text) {
    constexpr std::string_view kTrimmed = " \t\r\n";
    const size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kTrimmed) - first + 1));
}

}  // namespace

void readLoginAnswer(std::string_view response, LoginValidation& result) {
    // An answer without content only sets the empty-answer code; every other field of `result`
    // keeps its value.
    if (!noxa::hasContent(response)) {
        result.code = std::string(kLoginEmptyAnswer);
        return;
    }
    const noxa::NoxaXMLReader reader{std::string(response)};
    // A missing retcode falls back to the same code a transport failure gets.
    result.code = reader.stringValueForTag("retcode", kLoginNoAnswer);
    UserData& userData = *result.theUserData;
    // Read before the code is checked, so a refused answer still carries the change-password page
    // and any new device token.
    userData.changePasswdURL = reader.stringValueForTag("changepasswdurl", "");
    userData.deviceToken = presentValue(reader, "new_login_token");
    if (result.code == kLoginSucceeded) {
        userData.fillFromLoginAnswer(reader);
        if (const auto form = reader.xmlReaderForTag("custom_login_form")) {
            if (const auto url = presentValue(*form, "url")) {
                // The URL is trimmed before it is XML-unescaped; a form without a url tag leaves
                // `customWebForm` as it was.
                result.customWebForm = noxa::xmlSimpleUnescape(trimmedOfBlanksAndLineBreaks(*url));
            }
        }
    } else if (result.code == kLoginRefused) {
        // `emplace` replaces any descriptor left by an earlier answer on this `Login` before
        // parsing into it.
        result.errorData.emplace();
        result.errorData->parseFromXML(reader);
    }
}

std::shared_ptr<Login> Login::create() { return create(consoleWebServiceURL()); }

std::shared_ptr<Login> Login::create(std::string url) { return std::make_shared<Login>(std::move(url)); }

Login::Login(std::string url) : url_(std::move(url)) {}

std::string Login::deviceTokenHeaderName(std::string_view userName) {
    return kDeviceTokenHeaderPrefix + deviceTokenUserKey(userName);
}

void Login::validateUser(const std::string& userName, const std::string& loginToken,
                         const std::optional<std::string>& deviceToken, bool forceLogin, Callback completion) {
    VuComServerComm::Params params{
        {"username", userName},
        {"token", loginToken},
        {"action", kLoginAction},
        {"lang", VuComServerComm::languageCode()},
        {"version", noxa::Bundle::appVersion()},
        {"console_type", "mac"},
    };
    // Device-info entries overwrite any fixed parameter of the same name.
    for (auto& [name, value] : Util::getDeviceInfo()) params[name] = value;
    if (forceLogin) params["force_login"] = "1";

    // Stored before the post, since the answer reaches the completion only through `finish`.
    loginCallback_ = std::move(completion);
    result_.theUserData->setUsername(userName);

    // No session data: a login carries no "username"/"loginkey" of an
    // earlier session.
    comServer_ = VuComServerComm::create(weak_from_this());
    comServer_->addParamsDict(params);
    if (deviceToken) comServer_->addHeader(deviceTokenHeaderName(userName), *deviceToken);
    noxa::log::info("Login::validateUser - signing in{}{}", deviceToken ? " with a device token" : "",
                    forceLogin ? ", forced" : "");
    comServer_->callComServerURL(url_);
}

void Login::VuComServerCommResponseReceived(VuComServerComm& /*call*/, const std::string& response) {
    // Clearing it keeps a failure from an earlier call on this `Login` from being reported
    // alongside a real answer.
    result_.callFailure.reset();
    readLoginAnswer(response, result_);
    noxa::log::info("Login::responseReceived - code {}", result_.code);
    finish();
}

void Login::VuComServerCommRequestFailed(VuComServerComm& /*call*/, const ComServerError& error) {
    result_.code = std::string(kLoginNoAnswer);
    result_.callFailure = error;
    // The client describes failures with the answer already redacted.
    noxa::log::error("Login::requestFailed - HTTP error: {} ({})", error.description, error.code);
    finish();
}

void Login::finish() {
    if (loginCallback_) loginCallback_(result_);
}

}  // namespace console
