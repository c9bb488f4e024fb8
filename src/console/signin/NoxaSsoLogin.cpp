/*
 * Runs browser single sign-on as a sequence of tagged requests. A get-URL request returns a token
 * and an address; the address opens in the browser, the token is kept, and a timer polls the
 * status. A "waiting" status re-arms the timer at the service's interval, account options end the
 * attempt and go to the delegate, and anything else ends it with an error. `cancelLogin` stops the
 * timer, closes the browser and gives the token back with a cancel request whose answer is only
 * logged. `NoxaSsoLoginBase` holds the flow and its shared state (`ssoToken_`, `waitTimer_`, the
 * delegate), while `NoxaSsoLogin` supplies the transport and tags each call through its user info.
 */
#include "console/signin/NoxaSsoLogin.h"

#include <algorithm>
#include <any>

#include "console/common/NoxaLanguage.h"
#include "console/signin/SignInBrowser.h"
#include "console/signin/SignInCallFailure.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

// Asks for JSON answers and is sent with every request.
const NoxaSsoLoginBase::Fields kJsonHeader{{"response-type", "json"}};

}  // namespace

NoxaSsoLoginBase::NoxaSsoLoginBase(std::weak_ptr<NoxaSsoLoginDelegate> delegate) : delegate_(std::move(delegate)) {}

NoxaSsoLoginBase::~NoxaSsoLoginBase() { waitTimer_.cancel(); }

std::string NoxaSsoLoginBase::genericError() const {
    return NoxaLanguage::get("mivo_console_text_login_form_error_generic_login_error");
}

// No count, zero or a negative count gives `kDefaultCheckInterval`; a count above
// `kMaxCheckInterval` is cut down to it. For example, 5 stays 5 whenever the cap is larger.
std::chrono::seconds NoxaSsoLoginBase::checkInterval(const std::optional<long long>& seconds) {
    // Nothing, zero or a negative count: the usual pace.
    if (!seconds || *seconds <= 0) return kDefaultCheckInterval;
    return std::chrono::seconds(std::min<long long>(*seconds, kMaxCheckInterval.count()));
}

void NoxaSsoLoginBase::doSsoLogin() {
    // A running attempt is ended first, so its token is given back and its timer stopped before a
    // new address is asked for.
    cancelLogin();
    noxa::log::info("Getting SSO login URL from server");
    const auto& endpoints = noxa::NoxaEndpointsManager::sharedInstance();
    // `isJessa()` picks between two sets of endpoints; the same choice is made for every request
    // below.
    sendRequestWithTag(kGetUrlTag, isJessa() ? endpoints.jwGetSsoLoginUrlURL() : endpoints.stGetSsoLoginUrlURL(),
                       {{"lang", currentLangage()}, {"console_type", consoleType()}, {"console_version", consoleVersion()}},
                       kJsonHeader);
}

void NoxaSsoLoginBase::cancelLogin() {
    noxa::log::info("Canceling SSO login process...");
    waitTimer_.cancel();
    waitTimer_ = {};
    closeWeb();
    // With no token there is no server session to end: none was received yet, or it was already
    // given back or used.
    if (!ssoToken_) {
        noxa::log::info("Trying to cancel not active login session");
        return;
    }
    noxa::log::info("Sending cancel login request");
    const auto& endpoints = noxa::NoxaEndpointsManager::sharedInstance();
    // The token is copied and cleared before sending, so a second cancel or a late poll finds
    // none.
    const std::string token = *ssoToken_;
    ssoToken_.reset();
    sendRequestWithTag(kCancelTag, isJessa() ? endpoints.jwCancelLoginTokenURL() : endpoints.stCancelLoginTokenURL(),
                       {{"token", token}}, kJsonHeader);
}

void NoxaSsoLoginBase::responseReceived(const std::string& text, const std::string& tag) {
    // Giving a token back ends nothing that is still running: its answer,
    // good or bad, only goes to the log.
    if (tag == kCancelTag) {
        const SsoAnswer answer = readSsoAnswer(text);
        noxa::log::info("Cancel login answer: {}", answer.retcode == kSuccess ? "done" : "refused");
        return;
    }
    const SsoAnswer answer = readSsoAnswer(text);
    std::optional<std::string> error;
    // Success needs both a parsed answer and `kSuccess`; the tag then decides which step handles
    // it.
    if (answer.parsed && answer.retcode == kSuccess) {
        if (tag == kGetUrlTag) {
            handleUrl(answer);
        } else if (tag == kStatusTag) {
            handleStatus(answer);
        } else {
            noxa::log::info("Get response from unkroun request");
        }
        return;
    }
    // A parsed refusal passes on the service's message, which may be absent; an unparseable answer
    // gets the generic text.
    if (answer.parsed) {
        error = answer.errorMessage;
        noxa::log::error("Request {} error: {}", tag, error.value_or(""));
    } else {
        noxa::log::error("Fail to parse response, {}", tag);
        error = genericError();
    }
    // A failed status check always ends the attempt; otherwise the wait would never end.
    if (tag == kStatusTag) {
        // A refused status check would otherwise leave the attempt waiting
        // for good: it ends, with the service's text or the generic one.
        endWithError(error ? error : std::optional<std::string>(genericError()));
        return;
    }
    // Other tags end the attempt only when there is a message to show.
    if (error) {
        noxa::log::info("Processing error for request {}: {}", tag, *error);
        endWithError(error);
    }
}

void NoxaSsoLoginBase::responseError(const std::string& error, const std::string& tag) {
    noxa::log::error("Request {} error: {}", tag, error);
    // A failed give-back is only logged. An empty error text is replaced by the generic one.
    if (tag == kCancelTag) return;
    endWithError(error.empty() ? genericError() : error);
}

void NoxaSsoLoginBase::handleUrl(const SsoAnswer& answer) {
    noxa::log::info("Handling SSO login get URL");
    // Without both values, no token is kept and no poll starts.
    if (!answer.token || !answer.url || answer.token->empty() || answer.url->empty()) {
        noxa::log::error("Error geting SSO Login URL - token or url is enpty");
        return;
    }
    // The token is kept and polling starts even when the address cannot be opened.
    if (isBrowsableAddress(*answer.url)) {
        openUrlOnWeb(*answer.url);
    } else {
        noxa::log::error("Login URL is null!");
    }
    ssoToken_ = *answer.token;
    startWaiting(kFirstCheckDelay);
}

void NoxaSsoLoginBase::handleStatus(const SsoAnswer& answer) {
    noxa::log::info("Handling SSO login get Token");
    // The timer is cleared whatever the status, and re-armed only for "waiting".
    waitTimer_.cancel();
    waitTimer_ = {};
    if (answer.status == "waiting") {
        noxa::log::info("Waiting for user login in browser");
        // A missing token means the attempt was cancelled between the poll and its answer, so no
        // new wait starts.
        if (!ssoToken_) {
            noxa::log::info("SSO Token is empty.");
            return;
        }
        startWaiting(checkInterval(answer.checkIntervalSeconds));
    } else if (answer.loginAccountOptions) {
        noxa::log::info("Processing recieved login Token");
        // The token is cleared before the delegate is called, so a later `cancelLogin` sends no
        // give-back for a token that was already used.
        ssoToken_.reset();
        closeWeb();
        if (auto delegate = delegate_.lock()) delegate->ssoLoginHandleLoginAccountOptions(*this, *answer.loginAccountOptions);
    } else {
        noxa::log::error("Error getting token status");
        // The delegate gets no message here, and the presenter then shows its generic text.
        endWithError(std::nullopt);
    }
}

void NoxaSsoLoginBase::startWaiting(std::chrono::seconds delay) {
    noxa::log::info("Start waiting for user finish logon on browser");
    waitTimer_.cancel();
    // The closure holds only a weak pointer to this object, so a dropped sign-on stops the poll
    // chain when the timer next fires.
    std::weak_ptr<NoxaSsoLoginBase> weak = weak_from_this();
    auto armed = std::make_shared<platform::Timer>();
    *armed = platform::MainQueue::shared().after(delay, [weak, armed] {
        auto self = weak.lock();
        if (!self) return;
        noxa::log::info("Fired waiting login token timer");
        // The timer has fired, so it is cleared before the check can arm a new one.
        self->waitTimer_ = {};
        self->checkStatus();
    });
    waitTimer_ = *armed;
}

void NoxaSsoLoginBase::checkStatus() {
    // The token may have been cleared by a cancel, or by account options, after the timer was
    // armed.
    if (!ssoToken_) {
        noxa::log::error("Trying to check sso token, but token is empty");
        return;
    }
    noxa::log::info("Checking SSO login status");
    const auto& endpoints = noxa::NoxaEndpointsManager::sharedInstance();
    sendRequestWithTag(kStatusTag,
                       isJessa() ? endpoints.jwGetSsoLoginTokenStatusURL() : endpoints.stGetSsoLoginTokenStatusURL(),
                       {{"lang", currentLangage()}, {"token", *ssoToken_}}, kJsonHeader);
}

void NoxaSsoLoginBase::endWithError(const std::optional<std::string>& error) {
    // The attempt is fully wound down (timer, browser, give-back) before the delegate hears of it.
    cancelLogin();
    closeWeb();
    if (auto delegate = delegate_.lock()) delegate->ssoLoginCanceledWithError(*this, error);
}

// The console's flavour.

std::shared_ptr<NoxaSsoLogin> NoxaSsoLogin::create(std::weak_ptr<NoxaSsoLoginDelegate> delegate) {
    return std::make_shared<NoxaSsoLogin>(std::move(delegate));
}

void NoxaSsoLogin::cancelLogin() {
    // An answer still on its way belongs to the attempt being ended.
    if (auto inFlight = std::exchange(commServer_, nullptr)) inFlight->cancel();
    NoxaSsoLoginBase::cancelLogin();
    // The give-back request runs on by itself; its answer is only logged.
    commServer_.reset();
}

std::string NoxaSsoLogin::currentLangage() const { return NoxaLanguage::getCurrentLanguage(); }

std::string NoxaSsoLogin::consoleVersion() const { return noxa::Bundle::appVersion(); }

void NoxaSsoLogin::sendRequestWithTag(const std::string& tag, const std::string& url, const Fields& fields,
                                      const Fields& headers) {
    // Needs the object to be owned by a `shared_ptr`, which `create` guarantees.
    auto self = std::static_pointer_cast<NoxaSsoLogin>(shared_from_this());
    auto call = VuComServerComm::create(std::weak_ptr<VuComServerCommDelegate>(self));
    // Only the latest call is tracked, and only that call can be cancelled.
    commServer_ = call;
    // The tag travels in the call's user info and is read back when the answer or failure arrives.
    call->setUserInfo(std::any(tag));
    call->setTimeoutInterval(kRequestTimeout);
    call->addHeadersDict(headers);
    call->addParamsDict(fields);
    call->callComServerURL(url);
}

void NoxaSsoLogin::VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) {
    // Only the tracked call clears the field, so an older call's answer leaves the current one in
    // place.
    if (commServer_.get() == &call) commServer_.reset();
    // An answer whose user info is not a string tag is ignored.
    if (const auto* tag = std::any_cast<std::string>(&call.userInfo())) responseReceived(response, *tag);
}

void NoxaSsoLogin::VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) {
    const auto* tag = std::any_cast<std::string>(&call.userInfo());
    noxa::log::error("Error sending request {}: {}", tag ? *tag : std::string(), error.description);
    if (commServer_.get() == &call) commServer_.reset();
    // The technician learns that the service could not be reached, and why.
    responseError(signInCallFailureMessage(error), tag ? *tag : std::string());
}

void NoxaSsoLogin::openUrlOnWeb(const std::string& url) { openInBrowser(url); }

}  // namespace console
