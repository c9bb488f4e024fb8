/*
 * Runs the periodic keep-alive call and reads its answers. readKeepAliveAnswer sorts each answer
 * into a kind, and ConsoleKeepAlive turns each kind into a reschedule, a retry or a sign-out. Each
 * new call cancels the previous one and replaces httpClient_. Answers from any other call are
 * dropped. Timer callbacks hold only a weak pointer, so nothing runs after the keep-alive is
 * destroyed.
 */
#include "console/backend/ConsoleKeepAlive.h"

#include <algorithm>

#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"

namespace console {

std::string consoleWebServiceURL() {
    auto url = noxa::NoxaEndpointsManager::sharedInstance().consoleWSURL();
    if (!url) {
        noxa::log::error("consoleWebServiceURL - no technician web service in this back end");
        return {};
    }
    return *url;
}

KeepAliveAnswer readKeepAliveAnswer(std::string_view response) {
    KeepAliveAnswer answer;
    // An empty answer stays of kind Empty.
    if (response.empty()) return answer;
    const noxa::NoxaXMLReader reader{std::string(response)};
    // The return code is found by a direct tag match, apart from the reader used for the other
    // tags.
    const auto retcode = noxa::VuSimpleXML::matchTag(response, "retcode").value;
    if (!retcode) {
        answer.kind = KeepAliveAnswer::Kind::NoRetcode;
        return answer;
    }
    answer.retcode = std::string(*retcode);
    if (answer.retcode == "0x00000001") {
        // A timer tag that is present but empty counts as missing.
        if (reader.stringValueForTag("keepalivetimer", "").empty()) {
            answer.kind = KeepAliveAnswer::Kind::SuccessWithoutTimer;
            return answer;
        }
        answer.kind = KeepAliveAnswer::Kind::Success;
        // Clamped upward: an answer of 3000 gives 10000, and 60000 stays 60000.
        answer.timetogo = std::max(reader.intValueForTag("keepalivetimer", 0), ConsoleKeepAlive::kMinimumIntervalMs);
        answer.ntickets = reader.stringValueForTag("ntickets", "");
        // Without a "log_request" element the id stays "".
        if (const auto logRequest = reader.xmlReaderForTag("log_request")) {
            answer.logRequestId = logRequest->stringValueForTag("id", "");
        }
        return answer;
    }
    answer.kind = KeepAliveAnswer::Kind::FailingCode;
    // The logout flags and message are read only for failing codes.
    answer.logout = reader.boolValueForTag("logout", false);
    answer.silentLogout = reader.boolValueForTag("silent_logout", false);
    answer.errormsg = reader.stringValueForTag("errormsg", "");
    return answer;
}

std::shared_ptr<ConsoleKeepAlive> ConsoleKeepAlive::create(std::weak_ptr<ConsoleKeepAliveDelegate> delegate,
                                                           std::string url) {
    // It has to be owned by a shared_ptr before schedule runs, because weak_from_this is empty
    // otherwise and the timer could never reach the object.
    auto keepAlive = std::make_shared<ConsoleKeepAlive>(std::move(delegate), std::move(url));
    // A zero delay makes the first call on the next turn of the main queue.
    keepAlive->schedule(platform::Duration::zero());
    return keepAlive;
}

ConsoleKeepAlive::ConsoleKeepAlive(std::weak_ptr<ConsoleKeepAliveDelegate> delegate, std::string url)
    : delegate_(std::move(delegate)), url_(std::move(url)) {}

ConsoleKeepAlive::~ConsoleKeepAlive() {
    // Stops both the pending timer and any call in flight, so neither reaches a dead object.
    keepAliveTimer_.cancel();
    if (httpClient_) httpClient_->cancel();
}

void ConsoleKeepAlive::schedule(platform::Duration delay) {
    // Cancelling first keeps at most one timer pending.
    keepAliveTimer_.cancel();
    keepAliveTimer_ = platform::MainQueue::shared().after(delay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->doKeepAlive();
    });
}

void ConsoleKeepAlive::doKeepAlive() {
    // The timer has fired or is being replaced by this call.
    keepAliveTimer_.cancel();
    if (!enabled_) return;
    auto delegate = delegate_.lock();
    if (httpClient_) httpClient_->cancel();
    // When the delegate is gone, the call carries null user data.
    httpClient_ = VuComServerComm::create(weak_from_this(), delegate ? delegate->userData() : nullptr);
    httpClient_->addParam("action", kAction);
    httpClient_->addParam("version", noxa::Bundle::appVersion());
    httpClient_->addParam("lang", VuComServerComm::languageCode());
    httpClient_->callComServerURL(url_.empty() ? consoleWebServiceURL() : url_);
}

void ConsoleKeepAlive::callKeepAlive() {
    // Unlike doKeepAlive, this also refuses once the back end has ordered the end.
    if (!enabled_ || end_) return;
    doKeepAlive();
}

void ConsoleKeepAlive::disableKeepAlive() {
    enabled_ = false;
    keepAliveTimer_.cancel();
}

void ConsoleKeepAlive::VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) {
    if (&call != httpClient_.get()) return;  // a call replaced by a newer one
    auto delegate = delegate_.lock();
    const KeepAliveAnswer answer = readKeepAliveAnswer(response);
    switch (answer.kind) {
    case KeepAliveAnswer::Kind::Empty:
        noxa::log::error("ConsoleKeepAlive::responseReceived - Received empty response");
        failedCall();
        return;
    case KeepAliveAnswer::Kind::NoRetcode:
        noxa::log::error("ConsoleKeepAlive::responseReceived - No retcode found in the response");
        failedCall();
        return;
    case KeepAliveAnswer::Kind::SuccessWithoutTimer:
        noxa::log::error("ConsoleKeepAlive::responseReceived - No keepalivetimer in a successful response");
        failedCall();
        return;
    case KeepAliveAnswer::Kind::Success:
        // Keeps the interval for later retries; the retry count restarts at zero.
        timetogo_ = answer.timetogo;
        if (delegate) delegate->setInboxCounter(answer.ntickets);
        if (delegate) delegate->sendLogs(answer.logRequestId);
        noxa::log::info("ConsoleKeepAlive::responseReceived - Keep Alive Success!");
        Retry_ = 0;
        if (delegate) delegate->cancelLogoutTimer();
        if (!end_ && enabled_) schedule(std::chrono::milliseconds(timetogo_));
        return;
    case KeepAliveAnswer::Kind::FailingCode:
        noxa::log::info("ConsoleKeepAlive::responseReceived - Keep Alive failure with code: {}", answer.retcode);
        noxa::log::info("ConsoleKeepAlive::responseReceived - Logout - {:d}", answer.logout);
        noxa::log::info("ConsoleKeepAlive::responseReceived - SilentLogOut - {:d}", answer.silentLogout);
        if (!answer.errormsg.empty() && delegate) delegate->handleError(answer.errormsg);
        if (answer.logout) {
            // end_ blocks callKeepAlive and further retries, while enabled_ stays true.
            end_ = true;
            keepAliveTimer_.cancel();
            if (delegate) delegate->logoutSilent(answer.silentLogout);
            return;
        }
        failedCall();
        return;
    }
}

void ConsoleKeepAlive::VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) {
    if (&call != httpClient_.get()) return;
    noxa::log::error("ConsoleKeepAlive::requestFailed - Console keep alive failed with error: {} ({})",
                     error.description, error.code);
    failedCall();
}

void ConsoleKeepAlive::failedCall() {
    // Retry_ counts 0→1→2→3→4 over four failures in a row; at the fifth, 4 > 3, the keep-alive
    // stops and asks before signing out.
    if (Retry_ > kMaxRetries) {
        enabled_ = false;
        keepAliveTimer_.cancel();
        if (auto delegate = delegate_.lock()) delegate->logoutSilent(false);
        return;
    }
    // The count grows before the enabled check, so failures still count while disabled or ended.
    ++Retry_;
    if (!enabled_ || end_) return;
    // Before any successful answer timetogo_ is -1, so the retry waits 2 s; after one, it waits
    // the last interval, for example 30000 ms.
    schedule(timetogo_ < 0 ? platform::Duration(kFirstRetryDelay) : platform::Duration(std::chrono::milliseconds(timetogo_)));
}

}  // namespace console
