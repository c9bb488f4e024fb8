/*
 * Runs one sign-in to the password-manager service and turns the service's JSON answers into
 * delegate calls. Each entry point (single sign-on, password, second factor, token renewal) builds
 * a field map and passes it to sendRequest. sendRequest forms the base URL from region_ and hands
 * the request to the subclass's sendPostRequestToServer. The transport reports back through
 * processResponse or processRequestFaildWithCode, which update region_, loginCreds_, mfaKey_,
 * ssoInitiateToken_, isLoginInProcess_ and the poll timer. A single sign-on alternates get_token
 * requests and timer waits until an answer that is not pending, a failure, or the time limit ends
 * it.
 */
#include "noxautils/lockwell/NoxaLockwellLoginModelBase.h"

#include <array>
#include <chrono>

#include <nlohmann/json.hpp>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"

namespace noxa {

namespace {

using nlohmann::json;

// The data centres of the service and its staging single sign-on: nothing
// else may form the host that receives the technician's credentials.
constexpr std::array<const char*, 6> kKnownRegions = {"ca", "uk", "us", "de", "au", "stage9"};

// With exceptions turned off, nlohmann::json gives a "discarded" value for malformed text, and
// that becomes nothing.
std::optional<json> parseAnswer(const std::string& text) {
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) return std::nullopt;
    return root;
}

// Nothing unless the value is an object with a member of that name that is a JSON string; numbers
// are not converted.
std::optional<std::string> textMember(const json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Only JSON integers count; 202.0 or "202" yields the fallback.
int64_t integerMember(const json& object, const char* name, int64_t fallback) {
    if (!object.is_object()) return fallback;
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) return fallback;
    return found->get<int64_t>();
}

}  // namespace

LockwellServiceSettings LockwellServiceSettings::fromConfiguration() {
    const auto& configuration = Configuration::shared();
    return {configuration.get("endpoints.lockwell_host"), configuration.get("lockwell.app_token")};
}

// Exact, case-sensitive comparison against the fixed list: "UK" and "" are both refused.
bool NoxaLockwellLoginModelBase::isKnownRegion(const std::string& region) {
    for (const char* known : kKnownRegions) {
        if (region == known) return true;
    }
    return false;
}

NoxaLockwellLoginModelBase::NoxaLockwellLoginModelBase(std::string region, LockwellServiceSettings service)
    : service_(std::move(service)), region_(std::move(region)) {}

NoxaLockwellLoginModelBase::~NoxaLockwellLoginModelBase() { getTokenTimer_.cancel(); }

std::optional<std::string> NoxaLockwellLoginModelBase::baseUrl() const { return baseUrlFor(region_, service_); }

std::optional<std::string> NoxaLockwellLoginModelBase::baseUrlFor(const std::string& region,
                                                                  const LockwellServiceSettings& service) {
    if (!isKnownRegion(region)) return std::nullopt;
    std::string host = service.hostTemplate;
    replaceAll(host, "{region}", region);
    return "https://" + host + "/api/";
}

std::optional<std::string> NoxaLockwellLoginModelBase::webLoginUrl(const std::string& token) const {
    auto base = baseUrl();
    if (!base) return std::nullopt;
    // The page is the root of the same host.
    base->resize(base->size() - std::string_view("api/").size());
    return *base + "?sso_initiate_token=" + token;
}

void NoxaLockwellLoginModelBase::doSSOLogin() {
    // Clearing the old token keeps openWebLoginView from using a stale one, and the start time is
    // what waitForToken measures kPollingLimit against.
    ssoInitiateToken_.reset();
    ssoStarted_ = platform::Clock::shared()->now();
    sendRequest(kInitiatePath, {{"app_token", service_.appToken}, {"identifier", kIdentifier}}, std::nullopt);
}

void NoxaLockwellLoginModelBase::handleLockwellLoginRequest(const std::string& username, const std::string& password,
                                                            const std::string& passphrase, const std::string& region) {
    log::info("Logging in using username/password (using {} region)", region);
    // Dropping an earlier key means a second-factor code is only ever paired with the key from
    // this attempt's answer.
    mfaKey_.reset();
    region_ = region;
    // A refused sign-in must leave no earlier credentials behind.
    deleteCreds();
    // Seeding loginCreds_ with what was typed lets processResponse start from these fields, so
    // e-mail, passphrase and region survive when the answer omits them.
    NoxaLockwellLoginResult result;
    result.email = username;
    result.organizationKey = passphrase;
    result.accountEndPoint = region;
    loginCreds_ = std::move(result);
    sendRequest(kLoginPath,
                {{"app_token", service_.appToken},
                 {"identifier", kIdentifier},
                 {"scope", kScope},
                 {"email", username},
                 {"password", password},
                 {"organization_key", passphrase}},
                Fields{{"x-access-token", ""}});
}

void NoxaLockwellLoginModelBase::handleDoSendTwoFactorCode(const std::string& code, bool /*push*/) {
    log::info("Sending 2FA code");
    // Without a key from an earlier answer, an empty "mfa_key" is sent.
    sendRequest(kMfaPath,
                {{"app_token", service_.appToken},
                 {"identifier", kIdentifier},
                 {"scope", kScope},
                 {"mfa_key", mfaKey_.value_or("")},
                 {"mfa_code", code}},
                Fields{{"x-access-token", ""}});
}

void NoxaLockwellLoginModelBase::refeshAccessToken() {
    // Capturing a shared reference keeps the model alive until the stored credentials arrive,
    // however late loadCreds calls back.
    loadCreds([self = shared_from_this()](NoxaLockwellLoginResult stored) {
        if (!stored.refreshToken || !stored.accessToken) {
            log::error("Can't initiate refresh token process");
            if (const auto listener = self->listener()) listener->refreshTokenFailed();
            return;
        }
        // Stored credentials without a region leave region_ empty; sendRequest then refuses it and
        // reports a failure with code 0.
        self->region_ = stored.accountEndPoint.value_or("");
        // These copies are taken before `stored` is moved into loginCreds_.
        const std::string access = *stored.accessToken;
        const std::string refresh = *stored.refreshToken;
        self->loginCreds_ = std::move(stored);
        self->sendRequest(kRefreshPath, {{"access_token", access}, {"refresh_token", refresh}},
                          Fields{{"x-access-token", access}});
    });
}

void NoxaLockwellLoginModelBase::sendRequest(const std::string& path, const Fields& parameters,
                                             const std::optional<Fields>& headers) {
    const auto base = baseUrl();
    // The queued failure carries code 0, so processRequestFaildWithCode takes the "Unknown code"
    // path. That ends in refreshTokenFailed when loginCreds_ holds a refresh token, and in
    // ssoLoginFailed otherwise.
    if (!base) {
        log::error("The password manager has no data centre \"{}\"; nothing is sent", region_);
        // Heard like a transport failure, after the caller has returned.
        platform::MainQueue::shared().async(
            [self = shared_from_this()] { self->processRequestFaildWithCode(0, std::string()); });
        return;
    }
    sendPostRequestToServer(*base, path, parameters, headers);
}

void NoxaLockwellLoginModelBase::processResponse(const std::string& text) {
    const auto root = parseAnswer(text);
    // An answer is usable only when it parses, is an object and has a boolean "success" that is
    // true; {"success":"true"} is refused.
    bool usable = root.has_value();
    if (!usable) {
        log::error("Can't parse JSON response");
    } else if (!root->is_object() || !root->contains("success") || !(*root)["success"].is_boolean() ||
               !(*root)["success"].get<bool>()) {
        log::error("'success' tag not found or it's false");
        usable = false;
    }
    if (!usable) {
        log::info("Response processing was unsuccessful");
        // A refused answer stops any polling and reports ssoLoginFailed, whichever kind of sign-in
        // was running.
        isLoginInProcess_ = false;
        cancelPoll();
        processFailToLogin();
        return;
    }
    const json& answer = *root;
    const auto dataMember = answer.find("data");
    // Members are read from a "data" object when one exists, and from the top level otherwise.
    const json& data = dataMember != answer.end() && dataMember->is_object() ? *dataMember : answer;
    // A missing or non-integer "status" counts as 200. Only 202, the pending answer to a poll,
    // keeps isLoginInProcess_ set.
    const int64_t status = integerMember(answer, "status", 200);
    isLoginInProcess_ = status == 202;

    if (status == 200) {
        if (auto token = textMember(data, "sso_initiate_token")) {
            ssoInitiateToken_ = std::move(token);
            pollingTimeInterval_ = kPollingTimeInterval;
            isLoginInProcess_ = true;
            // The window opens from the main queue after this answer has been handled;
            // openWebLoginView then sends the first get_token right away.
            platform::MainQueue::shared().async([self = shared_from_this()] { self->openWebLoginView(); });
        } else {
            // Starts from the typed or loaded credentials, and each text the answer carries
            // overwrites its field.
            NoxaLockwellLoginResult result = loginCreds_.value_or(NoxaLockwellLoginResult{});
            if (auto value = textMember(data, "user_email")) result.email = std::move(value);
            if (auto value = textMember(data, "encrypted_passphrase")) result.encryptedPassphrase = std::move(value);
            if (auto value = textMember(data, "legacy_token")) result.legacyToken = std::move(value);
            if (auto value = textMember(data, "access_token")) result.accessToken = std::move(value);
            if (auto value = textMember(data, "refresh_token")) result.refreshToken = std::move(value);
            mfaKey_.reset();
            ssoInitiateToken_.reset();
            // The second-factor key is read from the top level of the answer, not from "data", and
            // is kept for handleDoSendTwoFactorCode.
            if (auto key = textMember(answer, "mfa_key")) {
                mfaKey_ = std::move(key);
                if (const auto held = listener()) held->didLockwellLoginRequireTwoFA(textMember(answer, "mfa_type"));
            } else if (result.accessToken) {
                result.accountEndPoint = region_;
                result.apiToken = service_.appToken;
                loginCreds_ = result;
                closeLoginWebView();
                saveCreds(result);
                if (const auto held = listener()) held->didLockwellLoginSucceeded();
            } else {
                // With neither a key nor a token, the answer is only logged.
                log::error("Can't login: no mfaKey or accessToken");
            }
        }
    } else {
        // A 202 poll answer also lands here: its message is logged, and because isLoginInProcess_
        // was set from it, the next poll is armed below.
        logServiceMessage(text);
        log::error("Unexpected 'status' tag value");
    }
    // Example: a get_token answer with status 202 arms a wait of pollingTimeInterval_ (5000 ms),
    // after which getToken asks again.
    if (isLoginInProcess_) waitForToken();
}

void NoxaLockwellLoginModelBase::processRequestFaildWithCode(int64_t code, const std::string& text) {
    isLoginInProcess_ = false;
    cancelPoll();
    logServiceMessage(text);
    // For a 401, the service's own "code" picks the outcome: kCodeMfaRefused (2005) means the
    // second factor failed, and kCodeLoginRefused (2000) means the credentials were refused. A
    // missing code falls back to 500, which matches neither.
    if (code == 401) {
        if (const auto body = parseAnswer(text)) {
            const int64_t serviceCode = integerMember(*body, "code", 500);
            if (serviceCode == kCodeMfaRefused) {
                if (const auto held = listener()) held->didLockwell2FAAuthFailed();
                return;
            }
            if (serviceCode == kCodeLoginRefused) {
                if (const auto held = listener()) held->didLockwellFailed(false, false);
                return;
            }
            log::error("Unknown 'code' in json");
        } else {
            log::error("Can't parse JSON");
        }
    } else {
        log::error("Unknown code received");
    }
    // Every other failure is a failed renewal when the held credentials include a refresh token,
    // and a failed sign-in otherwise.
    if (loginCreds_ && loginCreds_->refreshToken) {
        log::error("Refresh token failed");
        if (const auto held = listener()) held->refreshTokenFailed();
    } else {
        log::error("Login process failed");
        processFailToLogin();
    }
}

void NoxaLockwellLoginModelBase::processFailToLogin() {
    // Unless the listener overrides it, ssoLoginFailed forwards to ssoLoginCanceled.
    if (const auto held = listener()) held->ssoLoginFailed();
}

void NoxaLockwellLoginModelBase::openWebLoginView() {
    if (!ssoInitiateToken_) {
        log::error("No SSO token. Failed to login");
        processFailToLogin();
        return;
    }
    log::info("Opening login web view (using {} region)", region_);
    // The URL is nothing for an unknown region, and the hook receives it that way. The first poll
    // is sent at once instead of after a wait.
    openWebLoginViewForUrl(webLoginUrl(*ssoInitiateToken_));
    getToken();
}

bool NoxaLockwellLoginModelBase::getToken() {
    // Any armed poll is cancelled first so that at most one get_token is pending.
    cancelPoll();
    // Without a non-empty token nothing is sent and no timer is armed, so polling stops.
    if (!ssoInitiateToken_ || ssoInitiateToken_->empty()) return false;
    sendRequest(kGetTokenPath, {{"sso_initiate_token", *ssoInitiateToken_}}, std::nullopt);
    return true;
}

void NoxaLockwellLoginModelBase::waitForToken() {
    cancelPoll();
    // The limit only applies once doSSOLogin has recorded a start time.
    if (ssoStarted_ && platform::Clock::shared()->now() - *ssoStarted_ >= kPollingLimit) {
        log::error("The single sign-on was not completed in time; polling ends");
        isLoginInProcess_ = false;
        closeLoginWebView();
        processFailToLogin();
        return;
    }
    // The interval is in milliseconds as a float; 5000.0 becomes five seconds of
    // platform::Duration.
    const auto delay = std::chrono::duration_cast<platform::Duration>(
        std::chrono::duration<double, std::milli>(pollingTimeInterval_));
    // The timer's task holds a shared reference, so the model stays alive until the poll fires or
    // is cancelled.
    getTokenTimer_ = platform::MainQueue::shared().after(delay, [self = shared_from_this()] { self->getToken(); });
}

void NoxaLockwellLoginModelBase::cancelPoll() {
    getTokenTimer_.cancel();
    // Resetting to an empty timer makes isPollArmed report false.
    getTokenTimer_ = {};
}

void NoxaLockwellLoginModelBase::logServiceMessage(const std::string& text) const {
    const auto body = parseAnswer(text);
    if (!body) {
        log::error("Can't parse JSON");
        return;
    }
    // Only a non-empty string "message" is logged; other members of the body are ignored.
    if (auto message = textMember(*body, "message"); message && !message->empty()) {
        log::error("Lockwell Login Error Message: {}", *message);
    }
}

}  // namespace noxa
