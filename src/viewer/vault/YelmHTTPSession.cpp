/*
 * Builds URL-encoded POST requests for vault pages and runs them through the shared HTTP client.
 * `post` may run on any thread; it hops to the main queue, where `start` records each request
 * under a fresh id in `running_` and installs handlers. The data handler gathers the body up to a
 * size cap. The completion handler, or the size cap, calls `finish`, which removes the record and
 * settles the request's async source. `YelmHTTPSession` owns one manager, forces a 30-second
 * time-out and invalidates the manager when it is destroyed; `YelmHTTPRequestTask` collects a URL
 * and fields and then calls the manager's `post`.
 */
#include "viewer/vault/YelmHTTPSession.h"

#include <fmt/format.h>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/xml/XMLDictionary.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace {

// Replaces the serializer's 60-second default in the `YelmHTTPSession` constructor.
constexpr auto kSessionTimeout = std::chrono::seconds(30);

// Covers the unreserved characters plus '/' and '?'; every other byte, including space and each
// byte of a multi-byte UTF-8 character, is escaped.
bool keptInForm(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/' || c == '?';
}

std::string formEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptInForm(byte)) {
            out += c;
        } else {
            // Two upper-case hex digits per byte: '+' becomes "%2B", a space becomes "%20", and
            // "é" (two UTF-8 bytes) becomes "%C3%A9".
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

// Text is used as it is, integers as decimal text and doubles in fmt's shortest form (1.5 gives
// "1.5"); any other kind yields nothing, and `formBody` then drops that field.
std::optional<std::string> formValue(const noxa::Value& value) {
    if (const auto* text = value.get<std::string>()) return *text;
    if (const auto* integer = value.get<int64_t>()) return std::to_string(*integer);
    if (const auto* floating = value.get<double>()) return fmt::format("{}", *floating);
    return std::nullopt;
}

platform::AsyncError transportError(int64_t code, std::string description) {
    return platform::AsyncError{std::string(kYelmHTTPErrorDomain), code, std::move(description)};
}

// Runs on the main queue: at once when already there.
void onMain(platform::Task task) {
    // With no current main queue, the task is never run.
    const auto main = platform::MainQueue::current();
    if (!main) return;
    if (main->isCurrent()) {
        task();
    } else {
        main->async(std::move(task));
    }
}

}  // namespace

// Stamped once, when the header object is made, as 14 digits of local time.
YelmTimeHeader::YelmTimeHeader()
    : currentDate(noxa::DateFormatter("yyyyMMddHHmmss", noxa::DateFormatter::Zone::Local)
                      .format(platform::Clock::shared()->wallNow())) {}

const YelmMapping<YelmTimeHeader>& YelmTimeHeader::propertiesMapping() {
    // Sends `currentDate` under the header name given here.
    static const YelmMapping<YelmTimeHeader> mapping = {yelm::text("x-vu-local-time", &YelmTimeHeader::currentDate)};
    return mapping;
}

const YelmMapping<YelmVersionHeader>& YelmVersionHeader::propertiesMapping() {
    static const YelmMapping<YelmVersionHeader> mapping = {yelm::text("torq-versione", &YelmVersionHeader::version)};
    return mapping;
}

const YelmMapping<YelmArchitectureHeader>& YelmArchitectureHeader::propertiesMapping() {
    static const YelmMapping<YelmArchitectureHeader> mapping = {
        yelm::text("torq-arch", &YelmArchitectureHeader::architecture)};
    return mapping;
}

void YelmHTTPRequestSerializer::setHeaders(const noxa::ValueDictionary& fields) {
    // Only text values become headers; numbers and other kinds are skipped.
    for (const auto& [name, value] : fields) {
        if (const auto* text = value.get<std::string>()) platform::setHeader(headers, name, *text);
    }
}

std::string YelmHTTPRequestSerializer::formBody(const noxa::ValueDictionary& fields) {
    std::string body;
    // Fields are joined in the dictionary's iteration order. For example, "user"="a+b" and "id"=7
    // give the pieces "user=a%2Bb" and "id=7".
    for (const auto& [name, value] : fields) {
        const auto text = formValue(value);
        if (!text) continue;
        // '&' goes only between pieces, so an empty dictionary, or one whose fields are all
        // skipped, gives an empty body.
        if (!body.empty()) body += '&';
        body += formEscape(name) + "=" + formEscape(*text);
    }
    return body;
}

std::optional<noxa::ValueDictionary> YelmXMLResponseSerializer::responseObjectForResponse(long,
                                                                                         std::string_view body) const {
    // An empty body yields nothing without parsing; the status is not looked at.
    if (body.empty()) return std::nullopt;
    return noxa::dictionaryFromXMLString(body);
}

// One record per running request, shared by its handlers and by `running_`. `tooLong` latches
// after the size cap is hit, so later chunks are ignored.
struct YelmHTTPSessionManager::Running {
    platform::AsyncSource<YelmRequestResult> source;
    platform::CancellationToken token;
    std::shared_ptr<platform::HttpTransfer> transfer;
    std::string body;
    long status = 0;
    bool tooLong = false;
};

YelmHTTPSessionManager::YelmHTTPSessionManager(YelmHTTPRequestSerializer requestSerializer,
                                               YelmXMLResponseSerializer responseSerializer)
    : requestSerializer_(std::move(requestSerializer)), responseSerializer_(responseSerializer) {}

platform::AsyncTask<YelmRequestResult> YelmHTTPSessionManager::post(std::string url,
                                                                    const noxa::ValueDictionary& fields,
                                                                    platform::CancellationToken token) {
    platform::AsyncSource<YelmRequestResult> source;
    // Checked here on the caller's thread and again in `start`, because invalidation can happen
    // while the hop to the main queue is pending.
    if (invalidated_) {
        source.trySetError(transportError(static_cast<int64_t>(platform::HttpError::Cancelled), "cancelled"));
        return source.task();
    }
    platform::HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    // Every request carries the serializer's fixed headers plus the form content type.
    request.headers = requestSerializer_.headers;
    platform::setHeader(request.headers, "Content-Type", "application/x-www-form-urlencoded");
    const std::string body = YelmHTTPRequestSerializer::formBody(fields);
    request.body.assign(body.begin(), body.end());
    request.timeout = requestSerializer_.timeoutInterval;
    // Certificates and host names are always checked; the configuration
    // may only name the authorities to trust.
    request.caFile = noxa::Configuration::shared().get("tls.ca_file");

    // The atomic increment gives each post its own id, even when posts come from several threads.
    const uint64_t id = nextID_++;
    // The weak capture keeps a pending hop from keeping the manager alive; if the manager is gone
    // by then, the request fails as cancelled.
    onMain([weak = weak_from_this(), id, request = std::move(request), source, token]() mutable {
        if (const auto self = weak.lock()) {
            self->start(id, std::move(request), source, token);
        } else {
            source.trySetError(transportError(static_cast<int64_t>(platform::HttpError::Cancelled), "cancelled"));
        }
    });
    return source.task();
}

void YelmHTTPSessionManager::start(uint64_t id, platform::HttpRequest request,
                                   platform::AsyncSource<YelmRequestResult> source, platform::CancellationToken token) {
    if (invalidated_) {
        source.trySetError(transportError(static_cast<int64_t>(platform::HttpError::Cancelled), "cancelled"));
        return;
    }
    // Registered before the transfer starts, so that `finish` and `invalidateAndCancel` can find
    // it.
    auto running = std::make_shared<Running>();
    running->source = source;
    running->token = std::move(token);
    running_[id] = running;

    const std::weak_ptr<YelmHTTPSessionManager> weak = weak_from_this();
    platform::HttpTransferHandlers handlers;
    // Each response head resets the body, so data from an earlier head is not mixed into the
    // answer.
    handlers.onResponse = [running](const platform::HttpResponseHead& head) {
        running->status = head.status;
        running->body.clear();
    };
    handlers.onData = [weak, running, id](std::span<const uint8_t> data) {
        if (running->tooLong) return;
        // Checked before appending. With the 4,194,304-byte cap, a body of 4,194,000 bytes plus a
        // 500-byte chunk gives 4,194,500, which ends the request with `BadServerResponse` and the
        // status seen so far.
        if (running->body.size() + data.size() > kMaxAnswerBytes) {
            noxa::log::error("YelmHTTPSession::post - answer longer than {} bytes", kMaxAnswerBytes);
            running->tooLong = true;
            if (const auto self = weak.lock()) {
                // `finish` drops the record and cancels the transfer; the later completion
                // callback then finds no entry and returns.
                self->finish(id, {static_cast<int64_t>(platform::HttpError::BadServerResponse),
                                  "The answer is too long", running->status, {}});
            }
            return;
        }
        running->body.append(reinterpret_cast<const char*>(data.data()), data.size());
    };
    // Holds the manager weakly, like the data handler, so a transfer does not keep the manager
    // alive.
    handlers.onComplete = [weak, id](const platform::HttpResult& result) {
        if (const auto self = weak.lock()) self->finish(id, result);
    };
    running->transfer = platform::HttpClient::shared().start(std::move(request), std::move(handlers));
}

void YelmHTTPSessionManager::finish(uint64_t id, const platform::HttpResult& result) {
    // An unknown id means the request already ended through the size cap or was swept by
    // `invalidateAndCancel`.
    const auto found = running_.find(id);
    if (found == running_.end()) return;
    const std::shared_ptr<Running> running = found->second;
    running_.erase(found);
    // The transfer's handlers hold `running`: letting go of the transfer
    // breaks that circle.
    if (running->transfer && !running->transfer->finished()) running->transfer->cancel();
    running->transfer.reset();
    // A transport error is reported even when the token was cancelled as well.
    if (result.error != 0) {
        running->source.trySetError(transportError(result.error, result.errorText));
        return;
    }
    // The token is only checked after the transfer ends; cancelling it never stops the transfer.
    if (running->token.isCancellationRequested()) {
        running->source.trySetCancelled();
        return;
    }
    YelmRequestResult answer;
    answer.status = result.status;
    answer.url = result.url;
    // Any HTTP status counts as an answer; the body is parsed whatever the status.
    answer.responseObject = responseSerializer_.responseObjectForResponse(result.status, running->body);
    running->source.trySetValue(std::move(answer));
}

void YelmHTTPSessionManager::invalidateAndCancel() {
    // Set at once on the calling thread so that new posts are refused at once; the sweep itself
    // runs on the main queue, which alone touches `running_`.
    invalidated_ = true;
    // The strong capture makes the sweep run even if the session has already been released.
    onMain([self = shared_from_this()] {
        // The map is moved out before the loop. If a cancel calls back into `finish`, that call
        // finds nothing in `running_` and cannot change the map being walked.
        auto running = std::move(self->running_);
        // Leaves the moved-from map in a known empty state.
        self->running_.clear();
        for (auto& [id, request] : running) {
            if (request->transfer) request->transfer->cancel();
            request->transfer.reset();
            request->source.trySetError(
                transportError(static_cast<int64_t>(platform::HttpError::Cancelled), "cancelled"));
        }
    });
}

YelmHTTPSession::YelmHTTPSession(YelmHTTPRequestSerializer requestSerializer,
                                 YelmXMLResponseSerializer responseSerializer) {
    // Overrides whatever time-out the caller set.
    requestSerializer.timeoutInterval = kSessionTimeout;
    sessionManager_ = std::make_shared<YelmHTTPSessionManager>(std::move(requestSerializer), responseSerializer);
}

// The manager may outlive the session, through request tasks that still hold it and through the
// queued sweep.
YelmHTTPSession::~YelmHTTPSession() { sessionManager_->invalidateAndCancel(); }

YelmHTTPRequestTask YelmHTTPSession::request(const std::string& url) {
    return YelmHTTPRequestTask::requestTask(sessionManager_, url);
}

YelmHTTPRequestTask YelmHTTPRequestTask::requestTask(std::shared_ptr<YelmHTTPSessionManager> sessionManager,
                                                     std::string url) {
    return YelmHTTPRequestTask(std::move(sessionManager), std::move(url));
}

YelmHTTPRequestTask& YelmHTTPRequestTask::withParameters(noxa::ValueDictionary parameters) {
    parameters_ = std::move(parameters);
    return *this;
}

// Each call sends a new request with the current URL and fields.
platform::AsyncTask<YelmRequestResult> YelmHTTPRequestTask::post(platform::CancellationToken token) const {
    return sessionManager_->post(requestPath_, parameters_, std::move(token));
}

}  // namespace viewer
