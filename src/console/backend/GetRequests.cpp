/*
 * Runs the support-request feed on the main queue. getRequests stores the credentials and channel,
 * asks the factory for a push client on realtimeQueue_, and schedules a first poll with no delay.
 * Each poll's answer or failure comes back through the VuComServerComm callbacks, which hand the
 * list to the delegate and set getRequestsTimer_ for the next poll from timetogo_. The push client
 * is subscribed kSubscribeDelay after it arrives, and its notices either poll at once or ask the
 * delegate for a keep-alive. Once cancelFetch sets cancelled_, push events, late clients and
 * answers stop starting further polls.
 */
#include "console/backend/GetRequests.h"

#include <algorithm>

#include "console/backend/ComServerAnswer.h"
#include "console/backend/ConsoleKeepAlive.h"
#include "console/backend/PushNotice.h"
#include "noxautils/log/Log.h"
#include "noxautils/logger/RedactedAnswer.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

using Category = RealtimeStatus::Category;
using Operation = RealtimeStatus::Operation;

// Gives the text for log lines; Unknown, and any value outside the listed cases, falls through to
// "unknown".
const char* categoryName(Category category) {
    switch (category) {
    case Category::Connected: return "connected";
    case Category::Reconnected: return "reconnected";
    case Category::Disconnected: return "disconnected";
    case Category::UnexpectedDisconnect: return "unexpected disconnect";
    case Category::AccessDenied: return "access denied";
    case Category::Timeout: return "timeout";
    case Category::NetworkIssues: return "network issues";
    case Category::BadRequest: return "bad request";
    case Category::Unknown: break;
    }
    return "unknown";
}

}  // namespace

// The fields keep their defaults unless the answer has a retcode, and success needs that retcode
// to equal kSuccessRetcode. timetogo is set only on success with a non-empty requestlisttimer,
// read with a default of 0 and raised to the 10-second floor: 3 becomes 10, and 30 stays 30.
RequestsPollAnswer readRequestsPollAnswer(std::string_view response) {
    RequestsPollAnswer answer;
    if (!responseHasVariable(response, "retcode")) return answer;
    answer.retcode = responseWithVariableValue(response, "retcode");
    answer.success = *answer.retcode == kSuccessRetcode;
    if (!answer.success) return answer;
    // The cheap variable lookup decides first, so the XML reader is built only when there is a
    // timer to read.
    if (responseWithVariableValue(response, "requestlisttimer").empty()) return answer;
    const noxa::NoxaXMLReader reader{std::string(response)};
    answer.timetogo =
        std::max(reader.integerValueForTag("requestlisttimer", 0), RequestsPollAnswer::kMinimumIntervalSeconds);
    return answer;
}

// make_shared is required because the feed's callbacks use weak_from_this(), which stays empty for
// an object not owned by a shared_ptr; every queued task and timer would then do nothing.
std::shared_ptr<GetRequests> GetRequests::create(std::weak_ptr<GetRequestsDelegate> delegate,
                                                 RealtimeClientFactory factory, std::string url) {
    return std::make_shared<GetRequests>(std::move(delegate), std::move(factory), std::move(url));
}

GetRequests::GetRequests(std::weak_ptr<GetRequestsDelegate> delegate, RealtimeClientFactory factory, std::string url)
    : delegate_(std::move(delegate)),
      factory_(std::move(factory)),
      url_(std::move(url)),
      realtimeQueue_(std::make_unique<platform::SerialQueue>("GetRequests.realtimeQueue")) {}

// Stops the set-up queue first, then cancels both timers and any poll in flight, and detaches the
// push client from its channels.
GetRequests::~GetRequests() {
    realtimeQueue_.reset();
    getRequestsTimer_.cancel();
    subscribeTimer_.cancel();
    if (getReqs_) getReqs_->cancel();
    if (client_) {
        client_->removeListener();
        client_->unsubscribe(realtimeChannels_, true);
    }
}

void GetRequests::getRequests(bool enabled, const std::string& user, const std::string& key,
                              const std::string& channel, const std::string& subKey) {
    // -1 marks "no answer yet", and restartGetTimer turns it into a zero delay, so the first poll
    // is not held back by an interval left from an earlier run.
    timetogo_ = -1;
    enabled_ = enabled;
    cancelled_ = false;
    username_ = user;
    loginKey_ = key;
    subscribeKey_ = subKey;
    realtimeChannels_ = {channel};
    noxa::log::info("GetRequests::getRequests - Called...");

    // Without a factory there is no push client, and the feed lives on timed polls alone.
    if (factory_) {
        // The client is made off the main thread; the feed is touched only
        // back on the main queue, and only if it still lives.
        RealtimeConfiguration configuration{"", subKey};
        // The task captures copies of the factory and the configuration, so the worker thread
        // reads no member of the feed.
        realtimeQueue_->async([weak = weak_from_this(), factory = factory_, configuration] {
            std::shared_ptr<RealtimeClient> client = factory(configuration);
            if (!client) return;
            // With no current main queue, the new client is dropped and the feed runs without
            // push.
            if (auto main = platform::MainQueue::current()) {
                main->async([weak, client = std::move(client)]() mutable {
                    if (auto self = weak.lock()) self->clientReady(std::move(client));
                });
            }
        });
    }

    noxa::log::info("GetRequests::getRequests - starting timer...");
    // Posted rather than run now so the first poll starts on the next turn; the cancelled_ check
    // covers a cancelFetch made in between.
    platform::MainQueue::shared().async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->cancelled_) return;
        self->restartGetTimer();
        noxa::log::info("GetRequests::getRequests - Started timer...");
    });
}

// A client that arrives after cancelFetch is discarded. A client that replaces an earlier one
// first detaches the old one, so the old client no longer reports here.
void GetRequests::clientReady(std::shared_ptr<RealtimeClient> client) {
    if (cancelled_) return;
    if (client_) {
        client_->removeListener();
        client_->unsubscribe(realtimeChannels_, true);
    }
    client_ = std::move(client);
    client_->addListener(weak_from_this());
    noxa::log::info("GetRequests::getRequests - Listener added...");
    client_->timeWithCompletion([](std::optional<int64_t> time, const RealtimeStatus& status) {
        noxa::log::info("GetRequests::getRequests - Time status - {} {}", time ? std::to_string(*time) : "none",
                        status.error ? "failed" : "ok");
    });
    // The timer is kept so that unsubscribeRealtimeChannels can cancel a subscribe not yet made.
    subscribeTimer_ = platform::MainQueue::shared().after(kSubscribeDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->subscribeRealtimeChannels();
    });
}

void GetRequests::subscribeRealtimeChannels() {
    if (cancelled_ || !client_) return;
    noxa::log::info("GetRequests::subscribe - Subscribing channels...");
    client_->subscribe(realtimeChannels_, true);
    noxa::log::info("GetRequests::subscribe - Channels subscribed...");
}

void GetRequests::unsubscribeRealtimeChannels() {
    subscribeTimer_.cancel();
    if (!client_) return;
    // The listener is removed before leaving, so the Unsubscribe status that the long-poll client
    // reports from unsubscribe reaches no one.
    client_->removeListener();
    client_->unsubscribe(realtimeChannels_, true);
}

void GetRequests::cancelFetch() {
    getRequestsTimer_.cancel();
    // Clearing enabled_ makes any later sendGetRequest a no-op, and cancelled_ keeps push events
    // and answers from restarting the timer.
    enabled_ = false;
    cancelled_ = true;
    // An answer still in flight would reach the requests controller after
    // it stopped listening.
    if (getReqs_) getReqs_->cancel();
    // With getReqs_ empty, a callback from the cancelled call fails the identity check and is
    // ignored.
    getReqs_.reset();
    unsubscribeRealtimeChannels();
}

void GetRequests::schedulePoll(platform::Duration delay) {
    getRequestsTimer_.cancel();
    getRequestsTimer_ = platform::MainQueue::shared().after(delay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->sendGetRequest();
    });
}

void GetRequests::restartGetTimer() {
    // A negative timetogo_ (-1 before any answer) becomes 0 seconds; after a list answer it is at
    // least 10.
    schedulePoll(std::chrono::seconds(std::max<int64_t>(timetogo_, 0)));
}

void GetRequests::sendGetRequest() {
    // A poll now supersedes the timed one. The next timer is set only when this poll's answer or
    // failure arrives, so no timer is pending while the poll is in flight.
    getRequestsTimer_.cancel();
    // When the feed is disabled nothing is sent and no timer is left, so it stays idle.
    if (!enabled_) return;
    // Any earlier call is cancelled and replaced, so only the newest poll's answer passes the
    // identity check.
    if (getReqs_) getReqs_->cancel();
    getReqs_ = VuComServerComm::create(weak_from_this());
    getReqs_->addParam("username", username_);
    getReqs_->addParam("loginkey", loginKey_);
    getReqs_->addParam("action", kAction);
    getReqs_->addParam("version", kVersion);
    getReqs_->addParam("lang", VuComServerComm::languageCode());
    getReqs_->callComServerURL(url_.empty() ? consoleWebServiceURL() : url_);
}

void GetRequests::VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) {
    // Drops answers from superseded or cancelled calls.
    if (&call != getReqs_.get()) return;
    getReqs_.reset();
    auto delegate = delegate_.lock();
    // Any answer, even one with an error retcode, shows that the back end is reachable and stops
    // the no-connection countdown.
    if (delegate) delegate->cancelLogoutTimer();
    const RequestsPollAnswer answer = readRequestsPollAnswer(response);
    if (answer.success) {
        // A success without a timer keeps the previous timetogo_ and hands nothing to the
        // delegate.
        if (answer.timetogo) {
            timetogo_ = *answer.timetogo;
            if (delegate) delegate->requestsListReceived(response);
        }
        noxa::log::info("GetRequests::responseReceived - Got update of request list successfully...");
    } else if (answer.retcode) {
        noxa::log::error("GetRequests::responseReceived - Response Error: {}", *answer.retcode);
    }
    if (cancelled_) return;  // the delegate stopped the feed
    restartGetTimer();
}

void GetRequests::VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) {
    if (&call != getReqs_.get()) return;
    getReqs_.reset();
    // The retry waits the larger of timetogo_ and kFailedPollRetryDelay. With timetogo_ at -1 that
    // is 0 against 5 seconds, so 5; with timetogo_ at 30 it is 30.
    noxa::log::error("GetRequests::requestFailed - Error on request: {}", error.code);
    // Not sooner: a back end that is down would otherwise be asked again on
    // every turn of the main queue.
    schedulePoll(std::max<platform::Duration>(std::chrono::seconds(std::max<int64_t>(timetogo_, 0)),
                                              kFailedPollRetryDelay));
    // Each failed poll starts the delegate's no-connection countdown, and a later answer or a push
    // connection cancels it.
    if (auto delegate = delegate_.lock()) delegate->doLogoutTimer();
}

void GetRequests::didReceiveMessage(const RealtimeMessage& message) {
    if (cancelled_) return;
    const PushNotice notice = matchPushNotice(message.message);
    switch (notice) {
    case PushNotice::RequestReceivedOrTransferred:
        noxa::log::info("GetRequests::didReceiveMessage - Request received or transfered");
        break;
    case PushNotice::RequestAccepted: noxa::log::info("GetRequests::didReceiveMessage - Request was accepted"); break;
    case PushNotice::RequestRejected: noxa::log::info("GetRequests::didReceiveMessage - Request was rejected"); break;
    case PushNotice::OnlineStatusChanged:
        noxa::log::info("GetRequests::didReceiveMessage - Changed online status");
        break;
    case PushNotice::Unhandled:
        noxa::log::info("GetRequests::didReceiveMessage - Unhandled message: {}",
                        noxa::redactedAnswer(message.message, VuComServerComm::kSecretElements, 512));
        break;
    default: break;
    }
    // A notice that noticeAsksForPoll accepts polls at once, replacing any pending timed poll.
    if (noticeAsksForPoll(notice)) {
        sendGetRequest();
    } else if (notice == PushNotice::KeepAliveNow) {
        if (auto delegate = delegate_.lock()) delegate->callKeepAlive();
    }
}

void GetRequests::didReceivePresenceEvent(const RealtimePresence& event) {
    if (event.event == "state-change") {
        noxa::log::info("GetRequests::presence - member changed state at: {} to: {}", event.timetoken, event.state);
    } else {
        noxa::log::info("GetRequests::presence - {} at: {}, occupancy {}", event.event, event.timetoken,
                        event.occupancy);
    }
}

void GetRequests::didReceiveStatus(const RealtimeStatus& status) {
    if (cancelled_) return;
    switch (status.operation) {
    case Operation::Subscribe:
        switch (status.category) {
        case Category::Connected:
        case Category::Reconnected:
            noxa::log::info("GetRequests::status - Subscribed ({})", categoryName(status.category));
            // A working subscription shows the back end is reachable, just as a poll answer does.
            if (auto delegate = delegate_.lock()) delegate->cancelLogoutTimer();
            return;
        case Category::Disconnected: noxa::log::info("GetRequests::status - Left the channels"); return;
        case Category::UnexpectedDisconnect:
            noxa::log::error("GetRequests::status - Connection to the push service failed");
            // A lost push link falls back to an immediate poll, but only while a timed poll is
            // pending, which is not the case while a poll is in flight or after the feed was
            // disabled.
            if (getRequestsTimer_.isValid()) sendGetRequest();
            return;
        default: noxa::log::error("GetRequests::status - Subscribe status: {}", categoryName(status.category)); return;
        }
    case Operation::Unsubscribe:
        noxa::log::info("GetRequests::status - Unsubscribe status: {}", categoryName(status.category));
        if (status.category == Category::Disconnected) noxa::log::info("GetRequests::status - Disconnected");
        return;
    case Operation::Heartbeat:
        noxa::log::info("GetRequests::status - Heartbeat {}", status.error ? "failed" : "succeeded");
        return;
    default: return;
    }
}

}  // namespace console
