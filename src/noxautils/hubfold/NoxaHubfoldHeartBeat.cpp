/*
 * Sends each session report as one HTTPS POST and folds the TLS outcome into the remembered trust
 * state. doHeartBeatWithString hands the message to the main queue, which cancels pending work and
 * starts doHeartBeatCall. handleResult then sorts the outcome into a certificate refusal, a
 * transport failure, an HTTP error or an answer. processError schedules retries with a growing
 * delay, and callCompletionHandler delivers the result and clears the message. Settings live under
 * the mutex; counters, the transfer and the handler are touched only by main-queue callbacks,
 * which reach the object through weak pointers.
 */
#include "noxautils/hubfold/NoxaHubfoldHeartBeat.h"

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"

namespace noxa {

namespace {

// Two retries after the first try, so a phase gets up to three attempts before the error text
// reaches the completion handler.
constexpr int64_t kMaxRetries = 2;

bool isHttps(const std::string& url) {
    const auto origin = platform::urlOrigin(url);
    return origin && origin->scheme == "https";
}

}  // namespace

std::shared_ptr<NoxaHubfoldHeartBeat> NoxaHubfoldHeartBeat::initWithURL(std::optional<std::string> url,
                                                                      int64_t tlsStatus) {
    return std::shared_ptr<NoxaHubfoldHeartBeat>(new NoxaHubfoldHeartBeat(std::move(url), tlsStatus));
}

// A missing URL becomes the empty string, which doHeartBeatCall refuses. Any stored status above
// kNeverTrusted is read as kTrusted, so 4 or 7 become 1, while 0 to 3 are kept.
NoxaHubfoldHeartBeat::NoxaHubfoldHeartBeat(std::optional<std::string> url, int64_t tlsStatus)
    : url_(url.value_or("")), tlsStatus_(tlsStatus > kNeverTrusted ? kTrusted : tlsStatus) {}

NoxaHubfoldHeartBeat::~NoxaHubfoldHeartBeat() {
    retryTimer_.cancel();
    if (transfer_) transfer_->cancel();
}

std::string NoxaHubfoldHeartBeat::url() const {
    std::lock_guard lock(mutex_);
    return url_;
}

void NoxaHubfoldHeartBeat::setUrl(std::string url) {
    std::lock_guard lock(mutex_);
    url_ = std::move(url);
}

int64_t NoxaHubfoldHeartBeat::tlsStatus() const {
    std::lock_guard lock(mutex_);
    return tlsStatus_;
}

void NoxaHubfoldHeartBeat::setTlsStatus(int64_t status) {
    std::lock_guard lock(mutex_);
    tlsStatus_ = status;
}

bool NoxaHubfoldHeartBeat::tlsBypass() const {
    std::lock_guard lock(mutex_);
    return tlsBypass_;
}

void NoxaHubfoldHeartBeat::setTlsBypass(bool bypass) {
    std::lock_guard lock(mutex_);
    tlsBypass_ = bypass;
}

void NoxaHubfoldHeartBeat::setOnStatusChanged(StatusHandler handler) {
    std::lock_guard lock(mutex_);
    onStatusChanged_ = std::move(handler);
}

void NoxaHubfoldHeartBeat::doHeartBeatWithString(std::string message, CompletionHandler completionHandler) {
    log::info("NoxaHubfoldHeartBeat::doHeartBeatWithString - Heartbeat call");
    log::debug("NoxaHubfoldHeartBeat::doHeartBeatWithString - Heartbeat URL: {}", url());
    platform::MainQueue::shared().async([weak = weak_from_this(), message = std::move(message),
                                         completionHandler = std::move(completionHandler)]() mutable {
        const auto self = weak.lock();
        if (!self) return;
        // The old retry timer and transfer are cancelled first, so no callback of the previous
        // message acts on the state set below.
        self->retryTimer_.cancel();
        if (self->transfer_) self->transfer_->cancel();
        self->retries_ = 0;
        self->checkPassed_ = false;
        self->heartbeatData_ = std::move(message);
        self->completionHandler_ = std::move(completionHandler);
        self->doHeartBeatCall();
    });
}

void NoxaHubfoldHeartBeat::doHeartBeatCall() {
    const std::string url = this->url();
    // Returns without calling the completion handler, which stays stored until the next message
    // replaces it.
    if (url.empty() || !heartbeatData_ || heartbeatData_->empty()) {
        log::error("NoxaHubfoldHeartBeat::doCURLHeartBeatCall - Can't get url for curl or data for POST body");
        return;
    }
    // Only a TLS handshake can show whether the server is trusted; nothing
    // is posted in the clear.
    if (!isHttps(url)) {
        log::error("NoxaHubfoldHeartBeat::doInitialHeartBeatCall - Heartbeat URL is not https, nothing is posted");
        return;
    }
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
    request.body.assign(heartbeatData_->begin(), heartbeatData_->end());
    request.timeout = kCallTimeout;
    request.caFile = Configuration::shared().get("tls.ca_file");

    // The body is shared by the data and completion callbacks, so the chunks collected by onData
    // are complete when onComplete runs.
    auto body = std::make_shared<std::string>();
    platform::HttpTransferHandlers handlers;
    handlers.onData = [body](std::span<const uint8_t> part) { body->append(part.begin(), part.end()); };
    // Redirects are followed, but never away from https.
    handlers.onRedirect = [](const std::string& location) { return isHttps(location); };
    // A weak pointer keeps the transfer from holding the object alive; a result that arrives after
    // the object is gone is discarded.
    handlers.onComplete = [weak = weak_from_this(), body](const platform::HttpResult& result) {
        if (const auto self = weak.lock()) self->handleResult(result, *body);
    };
    transfer_ = platform::HttpClient::shared().start(std::move(request), std::move(handlers));
}

void NoxaHubfoldHeartBeat::handleResult(const platform::HttpResult& result, const std::string& body) {
    transfer_.reset();
    // A refused certificate is never retried and never reaches the completion handler; only the
    // trust state and the log change.
    if (result.error == int64_t(platform::HttpError::ServerCertificateUntrusted)) {
        log::error("NoxaHubfoldHeartBeat::doTLSCheckAndProceedToCall - Certificate isn't trusted: {}", result.errorText);
        updateTlsStatus(false);
        if (tlsStatus() == kNoLongerTrusted && !tlsBypass()) {
            log::error("NoxaHubfoldHeartBeat::doTLSCheckAndProceedToCall - Can't do heatbeat call. TLS validation failed.");
        } else {
            log::error("NoxaHubfoldHeartBeat::doTLSCheckAndProceedToCall - Can't do heatbeat call. Certificate "
                       "verification is never switched off, the message is dropped.");
        }
        return;
    }
    if (result.error != 0) {
        // Failed before an answer: counted as a failed check until one
        // handshake has passed, as a failed post afterwards.
        processError(checkPassed_ ? "Can't do heartbeat call: " + result.errorText : result.errorText, !checkPassed_);
        return;
    }
    // The first answer shows the handshake passed, and retries_ starts over so the post itself
    // gets its full allowance. Example: two connection failures leave retries_ at 2, then a 500
    // answer resets it to 0 and earns two more attempts.
    if (!checkPassed_) {
        checkPassed_ = true;
        retries_ = 0;
        updateTlsStatus(true);
    }
    if (result.status != 200) {
        processError("Response code: " + std::to_string(result.status) + ", response: " + body, false);
        return;
    }
    callCompletionHandler(body, std::nullopt);
}

void NoxaHubfoldHeartBeat::updateTlsStatus(bool trusted) {
    StatusHandler handler;
    int64_t oldStatus;
    int64_t newStatus;
    {
        std::lock_guard lock(mutex_);
        oldStatus = tlsStatus_;
        // A failure before any success stays kNeverTrusted; from any other status a failure
        // becomes kNoLongerTrusted.
        if (trusted) {
            newStatus = kTrusted;
        } else if (oldStatus == kNotChecked || oldStatus == kNeverTrusted) {
            newStatus = kNeverTrusted;
        } else {
            newStatus = kNoLongerTrusted;
        }
        if (newStatus == oldStatus) return;
        tlsStatus_ = newStatus;
        // The handler is copied under the lock and called after the lock is released, so it can
        // call the setters without deadlocking on the non-recursive mutex.
        handler = onStatusChanged_;
    }
    log::info("NoxaHubfoldHeartBeat::doTLSCheckAndProceedToCall - TLS Status changed. Old status = {}, new status = {}",
              oldStatus, newStatus);
    if (handler) handler(newStatus);
}

void NoxaHubfoldHeartBeat::processError(const std::string& error, bool isInitialCall) {
    if (retries_ >= kMaxRetries) {
        callCompletionHandler(std::nullopt, error);
        return;
    }
    log::error("NoxaHubfoldHeartBeat::processError - Heartbeat error: {}. Retrying {} request.", error,
               isInitialCall ? "initial" : "secondary");
    ++retries_;
    // Delays grow linearly: the first retry waits 750 ms and the second 1500 ms; once retries_ is
    // 2, the next failure ends the message.
    retryTimer_ = platform::MainQueue::shared().after(retries_ * kRetryStep, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->doHeartBeatCall();
    });
}

void NoxaHubfoldHeartBeat::callCompletionHandler(const std::optional<std::string>& answer,
                                                 const std::optional<std::string>& error) {
    // Moving the handler out and then clearing the stored one explicitly makes the handler run
    // once; a moved-from std::function is not guaranteed to be empty.
    CompletionHandler handler = std::move(completionHandler_);
    completionHandler_ = nullptr;
    heartbeatData_.reset();
    if (handler) handler(answer, error);
}

}  // namespace noxa
