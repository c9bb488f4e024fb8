/*
 * Implements RealtimeClient over HTTP long polling. subscribe starts a loop in which each GET to
 * /subscribe carries the last cursor, and pollEnded parses the answer, reports connection changes,
 * hands the messages to the weakly held listener and polls again. A run of failed rounds is logged
 * and reported once, then each round is retried after kRetryDelay. subscribe and unsubscribe raise
 * generation_, which lets completions and retry timers from an earlier round recognise that they
 * are stale and stop. The time query runs as a separate transfer.
 */
#include "console/backend/LongPollRealtimeClient.h"

#include <mutex>

#include "console/backend/LongPollAnswer.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

using Category = RealtimeStatus::Category;
using Operation = RealtimeStatus::Operation;

// What a failed poll is, before the client ever connected.
Category categoryOf(const platform::HttpResult& result) {
    // A transport timeout gives Timeout, any other transport error gives NetworkIssues, 401 or 403
    // gives AccessDenied, any other 4xx gives BadRequest, and anything else, such as 500, gives
    // Unknown.
    if (result.error == static_cast<int64_t>(platform::HttpError::TimedOut)) return Category::Timeout;
    if (result.error != 0) return Category::NetworkIssues;
    if (result.status == 401 || result.status == 403) return Category::AccessDenied;
    if (result.status >= 400 && result.status < 500) return Category::BadRequest;
    return Category::Unknown;
}

// {"a","b"} becomes "a,b", and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += ',';
        text += part;
    }
    return text;
}

}  // namespace

// Trailing slashes are removed so that appending "/subscribe" or "/time" does not double one.
LongPollRealtimeClient::LongPollRealtimeClient(RealtimeConfiguration configuration, std::string baseURL)
    : configuration_(std::move(configuration)), baseURL_(std::move(baseURL)) {
    while (!baseURL_.empty() && baseURL_.back() == '/') baseURL_.pop_back();
}

LongPollRealtimeClient::~LongPollRealtimeClient() {
    retryTimer_.cancel();
    if (transfer_) transfer_->cancel();
    if (timeTransfer_) timeTransfer_->cancel();
}

// Reads realtime.base_url on each call. When it is empty no client is made, and the note is logged
// once per process.
RealtimeClientFactory LongPollRealtimeClient::factory() {
    return [](const RealtimeConfiguration& configuration) -> std::shared_ptr<RealtimeClient> {
        const std::string base = noxa::Configuration::shared().get("realtime.base_url");
        if (base.empty()) {
            static std::once_flag once;
            std::call_once(once, [] {
                noxa::log::info("LongPollRealtimeClient::factory - no push service configured (realtime.base_url); "
                                "the requests feed runs on its timed polls alone");
            });
            return nullptr;
        }
        return std::make_shared<LongPollRealtimeClient>(configuration, base);
    };
}

void LongPollRealtimeClient::addListener(std::weak_ptr<RealtimeListener> listener) { listener_ = std::move(listener); }

void LongPollRealtimeClient::removeListener() { listener_.reset(); }

platform::HttpRequest LongPollRealtimeClient::request(const std::string& url, platform::Duration timeout) const {
    platform::HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.timeout = timeout;
    request.caFile = noxa::Configuration::shared().get("tls.ca_file");
    return request;
}

// Presence is ignored. The cursor survives a resubscribe, so polling resumes after the last
// message already handed over.
void LongPollRealtimeClient::subscribe(const std::vector<std::string>& channels, bool /*withPresence*/) {
    channels_ = channels;
    subscribed_ = true;
    ++generation_;
    retryTimer_.cancel();
    poll();
}

// Leaves every channel, whatever is passed. Only a client that was subscribed reports the
// Disconnected status, so a repeated call reports nothing.
void LongPollRealtimeClient::unsubscribe(const std::vector<std::string>& /*channels*/, bool /*withPresence*/) {
    const bool wasSubscribed = subscribed_;
    subscribed_ = false;
    ++generation_;
    retryTimer_.cancel();
    if (transfer_) transfer_->cancel();
    transfer_.reset();
    connected_ = false;
    if (wasSubscribed) report({Operation::Unsubscribe, Category::Disconnected, false});
}

void LongPollRealtimeClient::poll() {
    if (!subscribed_) return;
    // Only one poll transfer runs at a time.
    if (transfer_) transfer_->cancel();
    const std::string url = baseURL_ + "/subscribe?channel=" + noxa::stringByAddingPercentEncodingForRFC3986(joined(channels_)) +
                            "&key=" + noxa::stringByAddingPercentEncodingForRFC3986(configuration_.subscribeKey) +
                            "&cursor=" + std::to_string(cursor_);
    // Per-poll state is cleared so that a new answer is not mixed with data from the last one.
    body_.clear();
    status_ = 0;
    tooLong_ = false;
    const std::weak_ptr<LongPollRealtimeClient> weak = weak_from_this();
    const uint64_t generation = generation_;
    platform::HttpTransferHandlers handlers;
    // A new response head discards any body received before it.
    handlers.onResponse = [weak](const platform::HttpResponseHead& head) {
        if (auto self = weak.lock()) {
            self->status_ = head.status;
            self->body_.clear();
        }
    };
    handlers.onData = [weak](std::span<const uint8_t> data) {
        auto self = weak.lock();
        if (!self || self->tooLong_) return;
        // Past the cap, the body is dropped and tooLong_ makes the rest ignored; pollEnded then
        // treats the round as failed.
        if (self->body_.size() + data.size() > LongPollAnswer::kMaxAnswerBytes) {
            self->tooLong_ = true;
            self->body_.clear();
            return;
        }
        self->body_.insert(self->body_.end(), data.begin(), data.end());
    };
    // The generation captured here lets pollEnded drop the completion of a poll superseded by a
    // later subscribe or unsubscribe.
    handlers.onComplete = [weak, generation](const platform::HttpResult& result) {
        if (auto self = weak.lock()) self->pollEnded(generation, result);
    };
    transfer_ = platform::HttpClient::shared().start(request(url, kPollTimeout), std::move(handlers));
}

void LongPollRealtimeClient::pollEnded(uint64_t generation, const platform::HttpResult& result) {
    if (generation != generation_ || !subscribed_) return;
    transfer_.reset();
    std::optional<LongPollAnswer> answer;
    // This is the default reason for a failed transport or a non-200 status; readLongPollAnswer
    // overwrites it with its own reason.
    std::string problem = "the service answered with status " + std::to_string(result.status);
    if (result.error == 0 && result.status == 200 && !tooLong_) {
        answer = readLongPollAnswer(std::string_view(reinterpret_cast<const char*>(body_.data()), body_.size()),
                                    &problem);
    }
    if (!answer) {
        // failing_ keeps a run of failures to one log line and one status report; later rounds
        // retry silently.
        if (!failing_) {
            failing_ = true;
            if (result.error != 0) {
                noxa::log::error("LongPollRealtimeClient::poll - failed: {} ({})", result.errorText, result.error);
            } else {
                noxa::log::error("LongPollRealtimeClient::poll - unusable answer: {}",
                                 tooLong_ ? std::string("answer too long") : problem);
            }
            const bool wasConnected = connected_;
            connected_ = false;
            // A client that was connected reports UnexpectedDisconnect. Otherwise a 200 whose body
            // was unusable or too long is BadRequest, and anything else goes through categoryOf.
            const Category category = wasConnected ? Category::UnexpectedDisconnect
                                      : result.error == 0 && result.status == 200 ? Category::BadRequest
                                                                                   : categoryOf(result);
            report({Operation::Subscribe, category, true});
            // The listener may have unsubscribed or resubscribed from within report, which would
            // make this round stale.
            if (generation != generation_ || !subscribed_) return;
        }
        // The retry calls poll only if no subscribe or unsubscribe has happened since.
        retryTimer_ = platform::MainQueue::shared().after(kRetryDelay, [weak = weak_from_this(), generation] {
            auto self = weak.lock();
            if (self && generation == self->generation_) self->poll();
        });
        return;
    }
    // Success clears failing_ so that the next failure is reported again.
    failing_ = false;
    cursor_ = answer->cursor;
    if (!connected_) {
        connected_ = true;
        // Reports Connected the first time ever and Reconnected on every later recovery.
        report({Operation::Subscribe, everConnected_ ? Category::Reconnected : Category::Connected, false});
        everConnected_ = true;
    }
    // Every message is attributed to the first channel.
    const std::string channel = channels_.empty() ? std::string() : channels_.front();
    for (const auto& message : answer->messages) {
        // Checked before each message because the listener may leave the channels while handling
        // one.
        if (generation != generation_ || !subscribed_) return;
        if (auto listener = listener_.lock()) listener->didReceiveMessage({channel, message});
    }
    if (generation != generation_ || !subscribed_) return;
    // Polling again at once keeps a request waiting at the service between messages.
    poll();
}

void LongPollRealtimeClient::report(const RealtimeStatus& status) {
    if (auto listener = listener_.lock()) listener->didReceiveStatus(status);
}

void LongPollRealtimeClient::timeWithCompletion(
    std::function<void(std::optional<int64_t>, const RealtimeStatus&)> completion) {
    auto body = std::make_shared<std::string>();
    platform::HttpTransferHandlers handlers;
    // The body is shared by both handlers, and a chunk that would take it past the cap is dropped.
    handlers.onData = [body](std::span<const uint8_t> data) {
        if (body->size() + data.size() <= LongPollAnswer::kMaxAnswerBytes) body->append(data.begin(), data.end());
    };
    handlers.onComplete = [body, completion = std::move(completion)](const platform::HttpResult& result) {
        const auto time = result.error == 0 && result.status == 200 ? readTimeAnswer(*body) : std::nullopt;
        // A 200 with an unreadable body gives Unknown here, since categoryOf sees no transport
        // error and no 4xx status.
        const Category category = time ? Category::Connected : categoryOf(result);
        if (completion) completion(time, {Operation::Time, category, !time});
    };
    // A new time query cancels one that is still running.
    if (timeTransfer_) timeTransfer_->cancel();
    timeTransfer_ = platform::HttpClient::shared().start(request(baseURL_ + "/time", std::chrono::seconds(60)),
                                                         std::move(handlers));
}

}  // namespace console
