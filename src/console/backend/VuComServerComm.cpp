/*
 * Builds and runs HTTP calls to the technician back end. Parameters and headers collect in
 * name-ordered maps. `formRequest` turns them into a POST with an encoded form body. `start` hands
 * the request to `platform::HttpClient` with handlers that route transfer events into the call's
 * own methods, and those methods report to a weakly held delegate. `start` resets the per-call
 * state, and one object runs at most one transfer at a time. A language code is kept process-wide
 * under a mutex.
 */
#include "console/backend/VuComServerComm.h"

#include <fmt/format.h>

#include <future>
#include <mutex>

#include "noxautils/config/Configuration.h"
#include "noxautils/dates/DateFormatter.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/logger/RedactedAnswer.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/strings/Utf8.h"
#include "noxautils/utils/NoxaVersionUtils.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

// The sign-in answer's keys, the real-time channel names and tokens.
constexpr std::string_view kSecretElementNames[] = {
    "loginkey", "msg_subscription_key", "channel", "techmessagechannel", "new_login_token", "token", "logintoken",
};

// Shared by every call and guarded by `gLanguageMutex`, so any thread may read or set it.
std::mutex gLanguageMutex;
std::string gLanguage = "en";

std::string textOf(const noxa::Bytes& bytes) {
    // A body that cannot be decoded as Windows-1252 becomes the empty string rather than failing
    // the call.
    return noxa::decodeText(bytes, noxa::TextEncoding::WindowsCP1252).value_or(std::string());
}

std::string redacted(const noxa::Bytes& bytes) {
    return noxa::redactedAnswer(textOf(bytes), VuComServerComm::kSecretElements);
}

void appendHexEscape(noxa::Bytes& out, uint8_t byte) {
    // Upper-case hex. For example, byte 0xD0 gives high nibble 0xD and low nibble 0x0, written as
    // "%D0".
    constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(static_cast<uint8_t>(kDigits[byte >> 4]));
    out.push_back(static_cast<uint8_t>(kDigits[byte & 0xF]));
}

}  // namespace

const std::span<const std::string_view> VuComServerComm::kSecretElements{kSecretElementNames};

std::shared_ptr<VuComServerComm> VuComServerComm::create(std::weak_ptr<VuComServerCommDelegate> delegate,
                                                         std::shared_ptr<VuComServerCommUserDataProtocol> userData) {
    return std::make_shared<VuComServerComm>(std::move(delegate), std::move(userData));
}

VuComServerComm::VuComServerComm(std::weak_ptr<VuComServerCommDelegate> delegate,
                                 std::shared_ptr<VuComServerCommUserDataProtocol> userData)
    : delegate_(std::move(delegate)), userData_(std::move(userData)) {
    // The session's user name and login key go in first, so a caller's `addParam` with either name
    // replaces them.
    clearParams();
}

VuComServerComm::~VuComServerComm() {
    if (transfer_) transfer_->cancel();
}

void VuComServerComm::setLanguageCode(std::string code) {
    std::lock_guard lock(gLanguageMutex);
    gLanguage = std::move(code);
}

std::string VuComServerComm::languageCode() {
    std::lock_guard lock(gLanguageMutex);
    return gLanguage;
}

void VuComServerComm::clearParams() {
    httpParamsDict_.clear();
    if (!userData_) return;
    // Empty values are skipped, so a call with empty session data sends neither "username" nor
    // "loginkey".
    if (auto name = userData_->username(); !name.empty()) httpParamsDict_["username"] = std::move(name);
    if (auto key = userData_->loginKey(); !key.empty()) httpParamsDict_["loginkey"] = std::move(key);
}

void VuComServerComm::addParam(const std::string& name, const std::string& value) { httpParamsDict_[name] = value; }

void VuComServerComm::addParamsDict(const Params& params) {
    for (const auto& [name, value] : params) httpParamsDict_[name] = value;
}

void VuComServerComm::addHeader(const std::string& name, const std::string& value) { headersDict_[name] = value; }

void VuComServerComm::addHeadersDict(const Params& headers) {
    for (const auto& [name, value] : headers) headersDict_[name] = value;
}

noxa::Bytes VuComServerComm::formBody(const Params& params) {
    std::string text;
    // `Params` is a `std::map`, so pairs go out sorted by name, not in insertion order. For
    // example, b=2 added before a=1 is sent as "a=1&b=2".
    for (const auto& [name, value] : params) {
        if (!text.empty()) text += '&';
        text += noxa::stringByAddingPercentEncodingForRFC3986(name);
        text += '=';
        text += noxa::stringByAddingPercentEncodingForRFC3986(value);
    }
    // Only letters and digits are left unescaped, so every character
    // beyond ISO-8859-1 is a letter or digit of another script: it goes as
    // its UTF-8 bytes, percent-encoded, instead of emptying the body.
    noxa::Bytes body;
    // This is only a guess at the size: each escaped character grows the body past `text.size()`.
    body.reserve(text.size());
    // Invalid UTF-8 is dropped. A code point up to 0xFF goes as its single byte: U+00E9 becomes
    // 0xE9. A larger one is escaped byte by byte: U+0416 is UTF-8 D0 96 and is sent as "%D0%96".
    for (const char32_t codePoint : noxa::utf8::decodeDroppingInvalid(text)) {
        if (codePoint <= 0xFF) {
            body.push_back(static_cast<uint8_t>(codePoint));
            continue;
        }
        std::string character;
        noxa::utf8::append(character, codePoint);
        for (const char byte : character) appendHexEscape(body, static_cast<uint8_t>(byte));
    }
    return body;
}

platform::HttpHeaders VuComServerComm::requestHeaders() const {
    platform::HttpHeaders headers(headersDict_.begin(), headersDict_.end());
    // These three are set after the caller's headers, so they win over a caller's header of the
    // same name.
    platform::setHeader(headers, "x-vu-local-time", noxa::DateFormatter::nowLocalTimeString());
    platform::setHeader(headers, "torq-version", noxa::Bundle::appVersion());
    platform::setHeader(headers, "torq-arch", noxa::NoxaVersionUtils::torqVersion());
    return headers;
}

platform::HttpRequest VuComServerComm::formRequest(const std::string& url) const {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = timeoutInterval_;
    // The body is built from the parameters as they are now. A parameter added after the call
    // starts is not sent.
    request.body = formBody(httpParamsDict_);
    request.headers = requestHeaders();
    request.caFile = noxa::Configuration::shared().get("tls.ca_file");
    return request;
}

void VuComServerComm::callComServerURL(const std::string& url) {
    isFile_ = false;
    // Set before `formRequest` so that it is in the body.
    httpParamsDict_["console_type"] = "mac";
    start(formRequest(url));
}

void VuComServerComm::downloadFileFromURL(const std::string& url) {
    // A download carries no parameters and no headers. `isFile_` later selects the larger size
    // limit and the file callbacks.
    isFile_ = true;
    platform::HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.timeout = timeoutInterval_;
    request.caFile = noxa::Configuration::shared().get("tls.ca_file");
    start(std::move(request));
}

std::optional<noxa::Bytes> VuComServerComm::callFullURLSynchronous(const std::string& url) {
    auto& main = platform::MainQueue::shared();
    // The transfer and its handlers run on the main queue. Waiting there would block the very
    // queue that must deliver the answer, so the wait could never end.
    if (main.isCurrent()) {
        noxa::log::error("VuComServerComm::callFullURLSynchronous - Can't do synchronous call on the main thread");
        return std::nullopt;
    }
    isFile_ = false;
    struct Outcome {
        noxa::Bytes body;
        platform::HttpResult result;
    };
    // Shared so the handlers keep the buffer and the promise alive for as long as the client holds
    // them.
    auto collected = std::make_shared<noxa::Bytes>();
    auto done = std::make_shared<std::promise<Outcome>>();
    auto outcome = done->get_future();
    main.async([request = formRequest(url), collected, done]() mutable {
        platform::HttpTransferHandlers handlers;
        // Each new response head discards whatever bytes were collected before it.
        handlers.onResponse = [collected](const platform::HttpResponseHead&) { collected->clear(); };
        handlers.onData = [collected](std::span<const uint8_t> data) {
            // A part that would push the body past `kMaxResponseBytes` is left out, and the call
            // is not failed. Later, smaller parts are still appended.
            if (collected->size() + data.size() <= kMaxResponseBytes) {
                collected->insert(collected->end(), data.begin(), data.end());
            }
        };
        handlers.onComplete = [collected, done](const platform::HttpResult& result) {
            done->set_value({std::move(*collected), result});
        };
        platform::HttpClient::shared().start(std::move(request), std::move(handlers));
    });
    // The request's time-out bounds the wait.
    Outcome answer = outcome.get();
    // Only a transport error yields nothing. The HTTP status is not checked, so a non-200 body is
    // returned like any other.
    if (answer.result.error != 0) {
        noxa::log::error("VuComServerComm::callFullURLSynchronous - Can't do synchronous call: {} ({})",
                         answer.result.errorText, answer.result.error);
        return std::nullopt;
    }
    return std::move(answer.body);
}

void VuComServerComm::start(platform::HttpRequest request) {
    // Any transfer still running is stopped, and the per-call state is reset so no earlier answer
    // leaks into this one.
    if (transfer_) transfer_->cancel();
    requestURL_ = currentURL_ = request.url;
    redirectRefused_ = false;
    tooLong_ = false;
    status_ = 0;
    responseData_.clear();
    // The handlers hold the call until the transfer ends, so that a caller
    // may drop it once started; the transfer drops them when it ends.
    auto self = shared_from_this();
    platform::HttpTransferHandlers handlers;
    handlers.onResponse = [self](const platform::HttpResponseHead& head) { self->onResponse(head); };
    handlers.onData = [self](std::span<const uint8_t> data) { self->onData(data); };
    handlers.onRedirect = [self](const std::string& location) { return self->onRedirect(location); };
    handlers.onComplete = [self](const platform::HttpResult& result) { self->onComplete(result); };
    // Kept so that `cancel`, a restart, or the destructor can stop the transfer.
    transfer_ = platform::HttpClient::shared().start(std::move(request), std::move(handlers));
}

void VuComServerComm::cancel() {
    if (transfer_) transfer_->cancel();
    transfer_.reset();
}

void VuComServerComm::onResponse(const platform::HttpResponseHead& head) {
    status_ = head.status;
    // After a followed redirect, only the final response's body is kept.
    responseData_.clear();
}

void VuComServerComm::onData(std::span<const uint8_t> data) {
    if (tooLong_) return;
    // The limit is 16 MiB (16,777,216 bytes) for a form answer and 1 GiB for a download. For
    // example, a 10 MiB form body plus a 7 MiB part exceeds the limit and abandons the call.
    const size_t limit = isFile_ ? kMaxDownloadBytes : kMaxResponseBytes;
    if (responseData_.size() + data.size() > limit) {
        noxa::log::error("VuComServerComm::didReceiveData - answer longer than {} bytes; call abandoned", limit);
        // Not stopped from inside the transfer's own handler: on the next
        // turn of the main queue.
        tooLong_ = true;
        platform::MainQueue::shared().async([self = shared_from_this(), limit] {
            self->cancel();
            // Reported with the transport domain and the `BadServerResponse` code, which callers
            // may test for.
            self->fail({ComServerError::kTransportErrorDomain,
                        static_cast<int64_t>(platform::HttpError::BadServerResponse),
                        fmt::format("The answer of {} is longer than {} bytes.", self->requestURL_, limit)});
        });
        return;
    }
    responseData_.insert(responseData_.end(), data.begin(), data.end());
    if (!isFile_) return;
    // Progress is reported only for downloads, and it is the size of this part, not the running
    // total.
    if (auto delegate = delegate_.lock()) delegate->VuComServerCommReceivedBytesCount(*this, data.size());
}

bool VuComServerComm::onRedirect(const std::string& location) {
    // The form carries the login key: it may move to another page of the
    // same host over TLS, never anywhere else.
    if (!platform::redirectStaysOnHostOverTls(currentURL_, location)) {
        noxa::log::error("VuComServerComm::willPerformHTTPRedirection - redirect to another host or scheme refused");
        // Returning false stops the redirect. `redirectRefused_` then makes even a status of 200
        // end as a failure.
        redirectRefused_ = true;
        return false;
    }
    currentURL_ = location;
    return true;
}

void VuComServerComm::onComplete(const platform::HttpResult& result) {
    // The transfer is dropped first, so a delegate may start this call again from within its
    // callback.
    transfer_.reset();
    if (tooLong_) return;  // reported by the task that stops it
    if (result.error != 0) {
        // A transport failure carries the client's error code and text.
        fail({ComServerError::kTransportErrorDomain, result.error, result.errorText});
        return;
    }
    auto delegate = delegate_.lock();
    if (result.status == 200 && !redirectRefused_) {
        // With no delegate the call ends silently, reporting neither success nor failure.
        if (!delegate) return;
        if (isFile_) {
            delegate->VuComServerCommFileReceived(*this, responseData_);
        } else {
            delegate->VuComServerCommResponseReceived(*this, textOf(responseData_));
        }
        return;
    }
    // A status other than 200, or a refused redirect, gets the empty domain and the status as its
    // code. The text shows a download's byte count, or the form answer in redacted form.
    fail({"", result.status,
          fmt::format("Request to {} failed with code {}. Received data: {}", requestURL_, result.status,
                      isFile_ ? fmt::format("{} bytes", responseData_.size()) : redacted(responseData_))});
}

void VuComServerComm::fail(ComServerError error) {
    // Every failure path ends here, and all of them are dropped when the delegate is gone.
    if (auto delegate = delegate_.lock()) delegate->VuComServerCommRequestFailed(*this, error);
}

// Uses the body received so far, redacted like every logged answer.
std::string VuComServerComm::description() const { return "Response: " + redacted(responseData_); }

}  // namespace console
