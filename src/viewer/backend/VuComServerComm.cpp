/*
 * Sends HTTP requests to the back end's pages and reports each outcome to a delegate held through
 * a weak pointer. Callers fill form parameters, headers and optional events JSON, then start a
 * form post or an XML heartbeat, and the work runs on the main queue. Each attempt goes through
 * send, which cancels any transfer still running and installs handlers that reach the client only
 * through weak pointers. onComplete hands a 2xx body to the delegate and sends transport errors
 * and 504 to failedAttempt for timed retries; for form posts, failedAttempt switches the port once
 * before giving up. Other statuses are reported as failures. Once cancelled, the client reports
 * nothing.
 */
#include "viewer/backend/VuComServerComm.h"

#include "noxautils/dates/DateFormatter.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/strings/TextUtils.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <mutex>

#include <fmt/chrono.h>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/Utf8.h"
#include "noxautils/utils/NoxaVersionUtils.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace {

using namespace std::chrono_literals;

// The lookup of the agent's server must fail fast so that the viewer can
// move on; every other page may take its time.
constexpr const char* kLookupPage = "getserverbyid.php";
constexpr int32_t kLookupTimeoutSeconds = 5;
constexpr int32_t kDefaultTimeoutSeconds = 150;
// Retry waits grow linearly: 750 ms after the first failure, 1500 ms after the second.
constexpr auto kRetryStep = 750ms;
// Failed attempts on one port before the next stage.
constexpr int32_t kMaxRetries = 2;

std::mutex gLanguageMutex;
std::string gLanguage = "en";

// Port 0 and the standard port leave the URL as written; any other port is inserted into it.
bool isBackEndPort(uint32_t port) { return port != 0 && port != VuComServerComm::kStandardPort; }

// The text in `encoding`, without what the encoding cannot hold, per-cent
// escaped; form fields escape their delimiters too.
std::string escape(const std::string& text, noxa::TextEncoding encoding, bool formField) {
    // A text that cannot be escaped becomes empty rather than failing the request.
    return noxa::stringByEscapingForEncoding(text, encoding, formField).value_or(std::string());
}

}  // namespace

VuComServerComm::VuComServerComm(std::weak_ptr<VuComServerCommDelegate> delegate, std::string comServer,
                                 std::string page, uint32_t port)
    : delegate_(std::move(delegate)), comServer_(std::move(comServer)), page_(std::move(page)), comserverPort_(port) {
    // One trailing slash is dropped, so server + "/" + page has a single slash between them.
    if (!comServer_.empty() && comServer_.back() == '/') comServer_.pop_back();
}

VuComServerComm::~VuComServerComm() {
    // Later callbacks of the retry or the transfer would only find an expired weak pointer.
    retryTimer_.cancel();
    if (transfer_) transfer_->cancel();
}

void VuComServerComm::setLanguage(std::string code) {
    std::lock_guard lock(gLanguageMutex);
    gLanguage = std::move(code);
}

void VuComServerComm::addParam(const std::optional<std::string>& key, const std::optional<std::string>& value) {
    // Parameters accumulate in one form-encoded string. An absent key or value is written as the
    // text (null), and both are escaped as form fields so that a & or = inside them cannot split
    // the pair.
    if (!postParams_.empty()) postParams_ += '&';
    postParams_ += escape(key.value_or("(null)"), textEncoding_, true);
    postParams_ += '=';
    postParams_ += escape(value.value_or("(null)"), textEncoding_, true);
}

void VuComServerComm::addHeader(const std::string& name, const std::string& value) {
    // Headers are stored by escaped name, so adding one name twice keeps the last value; they are
    // applied to every later request.
    postHeaders_[escape(name, textEncoding_, false)] = escape(value, textEncoding_, false);
}

void VuComServerComm::clearParams() { postParams_.clear(); }

void VuComServerComm::runOnMain(std::function<void(VuComServerComm&)> work) {
    auto& main = platform::MainQueue::shared();
    // Already on the main queue, the work runs at once. Otherwise it is queued holding only a weak
    // pointer, and it is dropped if the client is gone when it runs.
    if (main.isCurrent()) {
        work(*this);
        return;
    }
    main.async([weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void VuComServerComm::postDataAsync() {
    runOnMain([](VuComServerComm& self) {
        self.startRequest();
        self.postAttempt();
    });
}

void VuComServerComm::PostDataAsyncWithJsonData(const std::string& jsonData) {
    runOnMain([jsonData](VuComServerComm& self) {
        // The JSON stays in the client after this call, and URLCallWithServer appends it to each
        // attempt, retries included.
        self.jsonData_ = jsonData;
        self.startRequest();
        self.postAttempt();
    });
}

void VuComServerComm::startRequest() {
    // An owner that keeps one client for many requests gives each of them
    // the whole series of attempts; a retry still waiting belongs to the
    // request before.
    retryTimer_.cancel();
    retries_ = 0;
    retryWithAlternativePort_ = false;
}

void VuComServerComm::postAttempt() {
    // Only the lookup page gets the short timeout; retries come through here too, so they keep the
    // same timeout.
    URLCallWithServer(comServer_, page_, page_ == kLookupPage ? kLookupTimeoutSeconds : kDefaultTimeoutSeconds);
}

void VuComServerComm::URLCallWithServer(const std::string& server, const std::string& page, int32_t timeoutSeconds) {
    if (!noxa::hasContent(server) || !noxa::hasContent(page)) {
        noxa::log::error("VuComServerComm::URLCallWithServer - Empty URL");
        return;
    }
    std::string url = server + "/" + page;
    if (isBackEndPort(comserverPort_)) {
        const std::string plain = ".com/comserver";
        const std::string withPort = ".com:" + std::to_string(comserverPort_) + "/comserver";
        for (auto at = url.find(plain); at != std::string::npos; at = url.find(plain, at + withPort.size())) {
            url.replace(at, plain.size(), withPort);
        }
    }
    // Marks this as a form post, which lets failedAttempt switch ports, and clears the status of
    // any earlier attempt.
    retryType_ = RetryType::FormPost;
    httpResponseCode_ = 0;

    platform::HttpRequest request;
    request.timeout = std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds);
    std::string body = postParams_;
    // Only back-end requests carry the torq headers and the lang field. The language is copied
    // under the lock that setLanguage also takes.
    if (requestType_ == RequestType::BackEnd) {
        request.headers = {
            {"torq-auth", "1"},
            {"torq-version", noxa::Bundle::appVersion()},
            {"torq-arch", noxa::NoxaVersionUtils::torqVersion()},
            {"User-Agent", std::string(noxa::NoxaVersionUtils::kClientUserAgent)},
            {"x-vu-local-time", noxa::DateFormatter::nowLocalTimeString()},
        };
        std::string language;
        {
            std::lock_guard lock(gLanguageMutex);
            language = gLanguage;
        }
        body += (body.empty() ? "lang=" : "&lang=") + escape(language, textEncoding_, true);
    }
    // The events JSON is appended as given, with no form escaping in this step.
    if (noxa::hasContent(jsonData_)) body += "&events_json=" + jsonData_;
    if (noxa::hasContent(body)) {
        // The whole body is stripped of characters the encoding cannot hold and then encoded; a
        // failure in either step leaves an empty body.
        const auto bytes = noxa::encodeText(noxa::filterSymbolsForEncoding(body, textEncoding_).value_or(""),
                                            textEncoding_)
                               .value_or(noxa::Bytes());
        if (submitMethodType_ == SubmitMethod::Post) {
            request.method = "POST";
            request.body = bytes;
        } else {
            // Without POST, the same bytes go into the query string instead.
            url += "?" + std::string(bytes.begin(), bytes.end());
        }
    }
    request.url = url;
    // The owner's headers are set after the built-in ones.
    applyOwnerHeaders(request.headers);
    send(std::move(request));
}

void VuComServerComm::setHeartBeatData(const std::string& url, const std::string& body) {
    serverInstanceURL_ = url;
    heartbeatBody_ = body;
    noxa::log::info("VuComServerComm::setHeartBeatData - FullInstanceURL: {}", url);
}

void VuComServerComm::SendHeartBeatAsync() {
    // Resends the last stored heartbeat URL and body; when either is empty, nothing is sent.
    runOnMain([](VuComServerComm& self) { self.SendHeartBeatAsync(self.serverInstanceURL_, self.heartbeatBody_); });
}

void VuComServerComm::SendHeartBeatAsync(const std::string& url, const std::string& body) {
    if (!noxa::hasContent(url) || !noxa::hasContent(body)) return;
    runOnMain([url, body](VuComServerComm& self) {
        // Stored so that retryNow can repeat the heartbeat.
        self.serverInstanceURL_ = url;
        self.heartbeatBody_ = body;
        self.startRequest();
        self.HeartBeatCall(url, kDefaultTimeoutSeconds, body);
    });
}

void VuComServerComm::HeartBeatCall(const std::string& url, int32_t timeoutSeconds, const std::string& body) {
    if (!noxa::hasContent(url)) return;
    noxa::log::info("VuComServerComm::HeartBeatCall - Called...");
    // XmlPost attempts stay on the same port and are reported after their third failure.
    retryType_ = RetryType::XmlPost;
    httpResponseCode_ = 0;
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds);
    request.headers = {{"Content-Type", "text/xml; charset=utf-8"}, {"Content-Length", std::to_string(body.size())}};
    request.body.assign(body.begin(), body.end());
    applyOwnerHeaders(request.headers);
    send(std::move(request));
}

void VuComServerComm::SendUserLoggedIn(const std::string& url, const std::string& body) {
    if (!noxa::hasContent(url) || !noxa::hasContent(body)) {
        noxa::log::error("VuComServerComm::SendUserLoggedIn - Unable to send username - invalid data...");
        return;
    }
    // Login notices travel the heartbeat path, so they share its XML post and its retry rules.
    SendHeartBeatAsync(url, body);
}

void VuComServerComm::applyOwnerHeaders(platform::HttpHeaders& headers) const {
    for (const auto& [name, value] : postHeaders_) platform::setHeader(headers, name, value);
}

void VuComServerComm::send(platform::HttpRequest request) {
    // Only one transfer runs at a time: a new attempt cancels the old one, and the URL, redirect
    // flag, body and post time start over.
    if (transfer_) transfer_->cancel();
    request.caFile = noxa::Configuration::shared().get("tls.ca_file");
    currentURL_ = request.url;
    redirectRefused_ = false;
    responseData_.clear();
    postTime_ = platform::Clock::shared()->wallNow();

    // The handlers hold weak pointers, so a running transfer does not keep the client alive; once
    // the client is gone, they do nothing and redirects are refused.
    const std::weak_ptr<VuComServerComm> weak = weak_from_this();
    platform::HttpTransferHandlers handlers;
    handlers.onResponse = [weak](const platform::HttpResponseHead& head) {
        if (auto self = weak.lock()) self->onResponse(head);
    };
    handlers.onData = [weak](std::span<const uint8_t> data) {
        if (auto self = weak.lock()) self->onData(data);
    };
    handlers.onRedirect = [weak](const std::string& location) {
        auto self = weak.lock();
        return self && self->onRedirect(location);
    };
    handlers.onComplete = [weak](const platform::HttpResult& result) {
        if (auto self = weak.lock()) self->onComplete(result);
    };
    transfer_ = platform::HttpClient::shared().start(std::move(request), std::move(handlers));
}

void VuComServerComm::onResponse(const platform::HttpResponseHead& head) {
    httpResponseCode_ = head.status;
    // A new response head, such as one after a redirect, discards the bytes of the previous one.
    responseData_.clear();
}

void VuComServerComm::onData(std::span<const uint8_t> data) {
    // An answer past kMaxResponseBytes abandons the attempt and counts as a failed one, so it may
    // be retried like a network error.
    if (responseData_.size() + data.size() > kMaxResponseBytes) {
        noxa::log::error("VuComServerComm::didReceiveData - answer longer than {} bytes; attempt abandoned",
                         kMaxResponseBytes);
        transfer_->cancel();
        transfer_.reset();
        if (!cancelled_) failedAttempt(static_cast<int64_t>(platform::HttpError::BadServerResponse));
        return;
    }
    responseData_.insert(responseData_.end(), data.begin(), data.end());
    // Bytes are still kept after cancellation, but progress is no longer reported.
    if (cancelled_) return;
    if (auto delegate = delegate_.lock()) delegate->VuComServerDataReceived(*this, static_cast<double>(data.size()));
}

bool VuComServerComm::onRedirect(const std::string& location) {
    // The request carries login keys and session data: it may move only to
    // another page of the same host, and never off TLS.
    if (!platform::redirectStaysOnHostOverTls(currentURL_, location)) {
        noxa::log::error("VuComServerComm::willPerformHTTPRedirection - redirect to another host or scheme refused");
        redirectRefused_ = true;
        return false;
    }
    noxa::log::info("VuComServerComm::willPerformHTTPRedirection - Received redirect...");
    currentURL_ = location;
    return true;
}

void VuComServerComm::onComplete(const platform::HttpResult& result) {
    transfer_.reset();
    if (result.error != 0) {
        noxa::log::error("VuComServerComm::didCompleteWithError - URL error - {} {}", result.errorText, result.url);
        if (!cancelled_) failedAttempt(result.error);
        return;
    }
    if (cancelled_) return;
    const long status = result.status;
    if (redirectRefused_) {
        // A refused redirect is reported at once with the final status, without retries.
        reportFailure(status);
    } else if (status >= 200 && status <= 299) {
        // The delegate gets the decoded text and the port in use, which after a switch is the
        // alternative one.
        if (auto delegate = delegate_.lock()) {
            delegate->VuComServerCommResponseReceived(*this, responseText(), comserverPort_);
        }
    } else if (status == 504) {
        // A 504 is retried like a transport error.
        failedAttempt(status);
    } else if ((status == 302 || status == 401) && !processUnauthorized_) {
        // Dropped without a report.
    } else {
        // Every other status is reported as a failure. 302 and 401 are too when
        // processUnauthorized_ is set; without it, those two end with no report.
        reportFailure(status);
    }
}

void VuComServerComm::failedAttempt(int64_t code) {
    // For a form post, the first two failures wait 750 ms and 1500 ms. The third pushes retries_
    // to 3, past kMaxRetries, so the port flips between standard and alternative, the count
    // restarts and the next attempt starts at once. Three more failures there are reported.
    // Heartbeats are reported on their third failure.
    ++retries_;
    std::chrono::milliseconds wait = kRetryStep * retries_;
    if (retries_ > kMaxRetries) {
        if (retryType_ != RetryType::FormPost || retryWithAlternativePort_) {
            reportFailure(code);
            return;
        }
        noxa::log::info("VuComServerComm::retry - Trying with alternative port...");
        retryWithAlternativePort_ = true;
        retries_ = 0;
        comserverPort_ = comserverPort_ == kStandardPort ? kAlternativePort : kStandardPort;
        wait = 0ms;
    }
    retryTimer_ = platform::MainQueue::shared().after(wait, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->retryNow();
    });
}

void VuComServerComm::retryNow() {
    // A cancelled client stops here, even when the wait was scheduled before the cancellation.
    if (cancelled_) return;
    if (retryType_ == RetryType::FormPost) {
        noxa::log::info("VuComServerComm::retry - Called for page: {}", page_);
        postAttempt();
    } else {
        noxa::log::info("VuComServerComm::retry - Called for heartbeat: {}", serverInstanceURL_);
        // A heartbeat is repeated only while both a URL and a body are stored.
        if (noxa::hasContent(serverInstanceURL_) && noxa::hasContent(heartbeatBody_)) {
            HeartBeatCall(serverInstanceURL_, kDefaultTimeoutSeconds, heartbeatBody_);
        }
    }
}

void VuComServerComm::reportFailure(int64_t code) {
    if (cancelled_) return;
    // With the delegate gone, the failure is dropped.
    if (auto delegate = delegate_.lock()) delegate->VuComServerCommRequestFailed(*this, code);
}

void VuComServerComm::setCancelled(bool cancelled) {
    // The flag changes at once on the calling thread. The timer and transfer are stopped on the
    // main queue, and only if the flag is still set when that work runs.
    cancelled_ = cancelled;
    if (!cancelled) return;
    runOnMain([](VuComServerComm& self) {
        if (!self.cancelled_) return;
        self.retryTimer_.cancel();
        if (self.transfer_) self.transfer_->cancel();
        self.transfer_.reset();
    });
}

std::string VuComServerComm::responseText() const {
    // UTF-8 answers are decoded dropping invalid sequences and then re-encoded, so the delegate
    // gets valid UTF-8. Other encodings are decoded, giving an empty text on failure.
    if (textEncoding_ == noxa::TextEncoding::UTF8) {
        const std::string raw(responseData_.begin(), responseData_.end());
        return noxa::utf8::encode(noxa::utf8::decodeDroppingInvalid(raw));
    }
    return noxa::decodeText(responseData_, textEncoding_).value_or(std::string());
}

}  // namespace viewer
