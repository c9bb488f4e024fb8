/*
 * Queues recorded session events and posts them in batches to the back end on a main-queue timer,
 * confirming and pruning them from the reply. An event moves from queued to sent when a batch
 * takes it, and from sent to confirmed on a successful reply. Confirmed events are then erased.
 * mutex_ guards the event list, while the timer callbacks and the final dispatch run on the main
 * queue. A successful reply can change the send interval, the idle cycle limit and the
 * network-stats flag, or order the viewer to close. stop() blocks new events and makes a last
 * dispatch that may end the process.
 */
#include "viewer/backend/SessionEventsDispatcher.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "noxautils/dates/DateFormatter.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"
#include "viewer/feature/SessionEventCodes.h"

namespace viewer {

namespace log = noxa::log;
using noxa::VuSimpleXML;

namespace {

constexpr uint32_t kHttpOk = 200;

// Saturates instead of wrapping, so 5000000000 becomes 2147483647.
int32_t clampedInt(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A number of the reply brought within [low, high]; a refused value is
// logged with what replaces it.
int32_t bounded(std::string_view tag, int32_t value, int32_t low, int32_t high) {
    // For example, a send interval above kMaxSendInterval is logged and replaced by
    // kMaxSendInterval.
    const int32_t kept = std::clamp(value, low, high);
    if (kept != value) {
        log::error("SessionEventsDispatcher - Refused {} {} from the server, using {}", tag, value, kept);
    }
    return kept;
}

std::string dateText(platform::WallTime date) {
    return noxa::DateFormatter::humanReadablePosixFormatter().format(date);
}

}  // namespace

// MARK: - The reply

SessionEventsReply parseSessionEventsReply(std::string_view text) {
    SessionEventsReply reply;
    VuSimpleXML::FindVariableInt(text, "result", reply.result, 0);
    int32_t number = 0;
    VuSimpleXML::FindVariableInt(text, "send_network_stats", number, 1);
    // Network stats are on only when the value reads exactly 1.
    reply.sendNetworkStats = number == 1;
    VuSimpleXML::FindVariableInt(text, "null_event_cycles", number, 0);
    // Negative cycles are refused, so -3 is logged and becomes 0.
    reply.nullEventCycles = static_cast<uint32_t>(
        bounded("null_event_cycles", number, 0, int32_t(SessionEventsReply::kMaxNullEventCycles)));
    VuSimpleXML::FindVariableInt(text, "event_list_send_interval", number, int32_t(reply.sendInterval));
    reply.sendInterval = static_cast<uint32_t>(bounded("event_list_send_interval", number,
                                                       int32_t(SessionEventsReply::kMinSendInterval),
                                                       int32_t(SessionEventsReply::kMaxSendInterval)));

    std::string value;
    VuSimpleXML::FindVariableString(text, "disconnect", value, "", false);
    // Only the exact text "1" orders a disconnect, and the close fields are read only then.
    reply.disconnect = value == "1";
    if (!reply.disconnect) return reply;
    // The raw timeout text is kept for logging, and the number is bounded to [0,
    // kMaxCloseTimeout].
    if (VuSimpleXML::FindVariableString(text, "close_popup_timeout", value, "", false) && !value.empty()) {
        reply.closeTimeoutText = value;
        VuSimpleXML::FindVariableInt(text, "close_popup_timeout", number, SessionEventsReply::kDefaultCloseTimeout);
        reply.closeTimeout = bounded("close_popup_timeout", number, 0, SessionEventsReply::kMaxCloseTimeout);
    }
    if (VuSimpleXML::FindVariableString(text, "close_popup_url", value, "", false) && !value.empty()) {
        reply.closeURL = value;
    }
    return reply;
}

// MARK: - Life

std::shared_ptr<SessionEventsDispatcher> SessionEventsDispatcher::initWithViewer(std::shared_ptr<Owner> viewer,
                                                                                 Settings settings) {
    // Copied before settings is moved into the constructor.
    const auto comServer = settings.comServer;
    const auto port = settings.port;
    std::shared_ptr<SessionEventsDispatcher> dispatcher(
        new SessionEventsDispatcher(std::move(viewer), std::move(settings)));
    // The client takes the dispatcher itself as its delegate, which needs the owning shared_ptr,
    // so it is made after construction and not inside the constructor.
    dispatcher->client_ = std::make_shared<VuComServerComm>(dispatcher, comServer, kPage, port);
    return dispatcher;
}

SessionEventsDispatcher::SessionEventsDispatcher(std::shared_ptr<Owner> viewer, Settings settings)
    : viewer_(std::move(viewer)),
      userName_(std::move(settings.userName)),
      requestID_(std::move(settings.requestID)),
      loginKey_(std::move(settings.loginKey)),
      eventsQueue_("eventsQueue"),
      lastPostDate_(platform::Clock::shared()->wallNow()) {}

SessionEventsDispatcher::~SessionEventsDispatcher() {
    // Their callbacks hold only weak pointers, so one already queued finds nothing and does
    // nothing.
    dispatchTimer_.cancel();
    retryTimer_.cancel();
}

void SessionEventsDispatcher::onOwner(std::function<void(Owner&)> call) {
    if (!viewer_) {
        log::error("SessionEventsDispatcher - Something went wrong...viewer is null!!!");
        return;
    }
    // Runs call later on the main queue; the captured shared_ptr keeps the owner alive until then.
    platform::MainQueue::shared().async([owner = viewer_, call = std::move(call)] { call(*owner); });
}

void SessionEventsDispatcher::terminateProcess() {
    onOwner([](Owner& owner) { owner.HandleTerminateProcess(); });
}

// MARK: - Timer

void SessionEventsDispatcher::start() { rescheduleEventsTimer(); }

void SessionEventsDispatcher::rescheduleEventsTimer() {
    auto& main = platform::MainQueue::shared();
    // Off the main queue the work is reposted there, so this method arms the timer on the main
    // queue.
    if (!main.isCurrent()) {
        main.async([weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->rescheduleEventsTimer();
        });
        return;
    }
    // Cancelling first keeps one dispatch timer armed; the wait uses sendInterval_ as it is now.
    dispatchTimer_.cancel();
    dispatchTimer_ = main.after(std::chrono::seconds(sendInterval_.load()), [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->checkEventsStatus();
    });
}

void SessionEventsDispatcher::stopEventsTimer() {
    dispatchTimer_.cancel();
    dispatchTimer_ = {};
}

void SessionEventsDispatcher::checkEventsStatus() {
    if (terminating_) {
        stopEventsTimer();
        return;
    }
    // Each tick without a dispatch adds one to nullEventsCounter_. With 3 cycles, the tick that
    // finds the counter at 3 queues a NULL_EVENT, forces a dispatch and resets the counter to 0.
    // With 0 cycles, the first tick after a reset already hits the limit.
    const int64_t idleTicks = nullEventsCounter_;
    const uint32_t cycles = nullEventCycles_;
    const bool idleLimit = idleTicks == int64_t(cycles);
    if (idleLimit) {
        addEvent(SessionEventCodes::NULL_EVENT, "", 0, 0, platform::Clock::shared()->wallNow());
        log::info("SessionEventsDispatcher::checkEventsStatus - Reached null limit: {}", cycles);
    } else {
        nullEventsCounter_ = clampedInt(idleTicks + 1);
    }
    // After a dispatch the timer is not re-armed here; the reply handlers, or dispatchEvents'
    // early returns, re-arm it.
    if (HasPendingEventsToSend() || idleLimit) {
        dispatchEvents();
        clearProcessedEvents();
        nullEventsCounter_ = 0;
        return;
    }
    rescheduleEventsTimer();
}

// MARK: - The list

void SessionEventsDispatcher::addEvent(uint32_t event, const std::string& textValue, int64_t intValue,
                                       double doubleValue, std::chrono::system_clock::time_point dateTimeValue) {
    // Once stop() has run, no event is queued.
    if (terminating_) return;
    SessionEvent added;
    added.EventType = static_cast<int32_t>(event);
    added.EventTextValue = textValue;
    added.EventIntValue = clampedInt(intValue);
    added.EventDoubleValue = doubleValue;
    added.EventDate = dateTimeValue;
    // Both dates take dateTimeValue.
    added.EventDateTimeValue = dateTimeValue;
    {
        std::lock_guard lock(mutex_);
        eventList_.push_back(added);
    }
    // Stats are updated outside the lock.
    sessionEventsStats_.UpdateEventStats(added);
}

void SessionEventsDispatcher::clearProcessedEvents() {
    std::lock_guard lock(mutex_);
    std::erase_if(eventList_, [](const SessionEvent& e) { return e.EventState == SessionEvent::kConfirmed; });
}

void SessionEventsDispatcher::changePendingEventsToProcessed() {
    std::lock_guard lock(mutex_);
    for (auto& event : eventList_) {
        // Only sent events are confirmed; those queued after the batch was built stay queued for
        // the next one.
        if (event.EventState == SessionEvent::kSent) event.EventState = SessionEvent::kConfirmed;
    }
}

bool SessionEventsDispatcher::HasPendingEventsToSend() {
    bool pending = false;
    {
        std::lock_guard lock(mutex_);
        // NULL_EVENTs alone are not pending, but the idle-limit path sends them anyway.
        pending = std::any_of(eventList_.begin(), eventList_.end(), [](const SessionEvent& e) {
            return e.EventType != int32_t(SessionEventCodes::NULL_EVENT);
        });
    }
    if (pending) log::info("SessionEventsDispatcher::HasPendingEventsToSend - Has pending events...");
    return pending;
}

std::vector<SessionEvent> SessionEventsDispatcher::events() const {
    std::lock_guard lock(mutex_);
    return eventList_;
}

std::optional<std::string> SessionEventsDispatcher::sessionEventSummary() {
    return sessionEventsStats_.BuildSessionEventSummary();
}

void SessionEventsDispatcher::AddRemoteKeyboardLayout(const std::string& layout) {
    sessionEventsStats_.AddRemoteKeyboardLayout(layout);
}

void SessionEventsDispatcher::AddNewResolution(uint32_t width, uint32_t height) {
    sessionEventsStats_.AddNewResolution(width, height);
}

// MARK: - The batch

std::string SessionEventsDispatcher::encodedText(const std::string& text) {
    // Characters Windows-1252 cannot encode are filtered out, and the rest is encoded and then
    // base64-encoded; a failed filter or encode falls back to empty input.
    if (text.empty()) return {};
    const auto kept = noxa::filterSymbolsForEncoding(text, noxa::TextEncoding::WindowsCP1252).value_or("");
    const auto bytes = noxa::encodeText(kept, noxa::TextEncoding::WindowsCP1252).value_or(noxa::Bytes{});
    return noxa::base64Encode(bytes, noxa::Base64Padding::Dash);
}

nlohmann::json SessionEventsDispatcher::eventObject(const SessionEvent& event) {
    return nlohmann::json{
        {"ct", event.EventType},
        {"tv", encodedText(event.EventTextValue)},
        {"iv", event.EventIntValue},
        {"dv", event.EventDoubleValue},
        {"dtv", dateText(event.EventDateTimeValue)},
        {"edt", dateText(event.EventDate)},
    };
}

std::string SessionEventsDispatcher::CreateEventObjectJSON(const nlohmann::json& object) {
    if (!object.is_object()) {
        log::error("SessionEventsDispatcher::CreateEventObjectJSON - Invalid json object...");
        return {};
    }
    try {
        // The strict handler throws on invalid UTF-8, and the catch turns that into an empty
        // result, so this call also tests whether the object can be written.
        std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        if (text.empty()) log::error("SessionEventsDispatcher::CreateEventObjectJSON - json data is null...");
        return text;
    } catch (const std::exception& e) {
        log::error("SessionEventsDispatcher::CreateEventObjectJSON - Error: {}", e.what());
        return {};
    }
}

std::vector<nlohmann::json> SessionEventsDispatcher::putEventsOnJSONArray() {
    std::vector<nlohmann::json> batch;
    int32_t taken = 0;
    try {
        // The lock covers the whole loop, including building each object.
        std::lock_guard lock(mutex_);
        for (auto& event : eventList_) {
            // Sent events are taken again, so events whose post went unconfirmed are resent with
            // the new ones.
            if (event.EventState != SessionEvent::kQueued && event.EventState != SessionEvent::kSent) continue;
            // taken counts every event taken, including any left out below.
            ++taken;
            nlohmann::json object = eventObject(event);
            // An object that cannot be written is left out but still
            // marked sent, so that it goes with the next confirmation.
            if (!CreateEventObjectJSON(object).empty()) batch.push_back(std::move(object));
            event.EventState = SessionEvent::kSent;
        }
    } catch (const std::exception& e) {
        log::error("SessionEventsDispatcher::putEventsOnJSONArray - Exception: {}", e.what());
    }
    log::info("SessionEventsDispatcher::putEventsOnJSONArray - Sending {} events", taken);
    return batch;
}

void SessionEventsDispatcher::dispatchEvents() {
    bool empty = false;
    {
        std::lock_guard lock(mutex_);
        empty = eventList_.empty();
    }
    if (empty) {
        // A final dispatch with nothing to send still ends the session.
        if (terminateAfter_) terminateProcess();
        return;
    }
    // Form parameters from the last post are dropped before the new batch is built.
    client_->clearParams();
    const auto batch = putEventsOnJSONArray();
    // An empty batch means nothing is queued or sent, for example when only confirmed events are
    // left, so there is no post.
    if (batch.empty()) {
        if (terminateAfter_) {
            terminateProcess();
        } else {
            rescheduleEventsTimer();
        }
        return;
    }
    std::string json;
    try {
        // Here invalid UTF-8 is replaced rather than thrown; the body has the shape
        // {"events":[...]}.
        json = nlohmann::json{{"events", batch}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& e) {
        log::error("SessionEventsDispatcher::dispatchEvents - Exception: {}", e.what());
    }
    // Returns without posting, leaving the events marked sent.
    if (json.empty()) {
        log::error("SessionEventsDispatcher::dispatchEvents - Error, invalid json...");
        return;
    }
    log::info("SessionEventsDispatcher::dispatchEvents - JSON to send is valid...");
    postEvents(json);
}

void SessionEventsDispatcher::postEvents(const std::string& json) {
    client_->addParam("username", userName_);
    // The login key is sent only when it has content.
    if (noxa::hasContent(loginKey_)) client_->addParam("loginkey", loginKey_);
    client_->addParam("idrequest", requestID_);
    const platform::WallTime now = platform::Clock::shared()->wallNow();
    const double passed = std::chrono::duration<double>(now - lastPostDate_).count();
    log::info("SessionEventsDispatcher::postEvents - Passed {:g} since last update", passed);
    // Whole seconds since the last post, truncated, so 59.9 sends "59".
    client_->addParam("tinsession", std::to_string(static_cast<int64_t>(std::trunc(passed))));
    // Reset at posting time, whatever the reply.
    lastPostDate_ = now;
    client_->addParam("action", kAction);
    // The form carries the login key: only the page is logged.
    log::info("SessionEventsDispatcher::postEvents - Calling url... {}", kPage);
    // The batch is ASCII (numbers, dates and base64 texts), so every byte
    // but letters, digits and "-._~" goes as %XX.
    client_->PostDataAsyncWithJsonData(noxa::stringByAddingPercentEncodingForRFC3986(json));
}

// MARK: - Replies

void SessionEventsDispatcher::VuComServerCommResponseReceived(VuComServerComm& client,
                                                              const std::string& responseText,
                                                              uint32_t preferredPort) {
    // Answers from any other client are ignored.
    if (&client != client_.get()) return;
    // The preferred port is passed on before the result is checked, even for a failed answer.
    if (preferredPort != 0 && viewer_) viewer_->setPreferredComServerPort(preferredPort);
    // A non-200 code or blank text goes to the retry path.
    if (client.httpResponseCode() != kHttpOk || !noxa::hasContent(responseText)) {
        if (client.httpResponseCode() == kHttpOk) {
            log::error("SessionEventsDispatcher::VuComServerCommResponseReceived - Empty response...");
        } else {
            log::error("SessionEventsDispatcher::VuComServerCommResponseReceived - Failed with http code: {}",
                       client.httpResponseCode());
        }
        retryOrWait();
        return;
    }
    const SessionEventsReply reply = parseSessionEventsReply(responseText);
    const std::string resultText = noxa::intToHexString(reply.result);
    // Reply settings are adopted only on success, and the new interval takes effect at the
    // reschedule below.
    if (reply.result == SessionEventsReply::kSuccess) {
        log::info("SessionEventsDispatcher::VuComServerCommResponseReceived - Completed successfully...");
        retries_ = 0;
        // The events confirmed here are erased by clearProcessedEvents at the end.
        changePendingEventsToProcessed();
        SendNetworkStatisticsEvents_ = reply.sendNetworkStats;
        nullEventCycles_ = reply.nullEventCycles;
        sendInterval_ = reply.sendInterval;
        if (reply.disconnect) {
            log::info("SessionEventsDispatcher::VuComServerCommResponseReceived - Received order to "
                      "close...checking timeout parameter and url...");
            if (reply.closeTimeoutText) {
                log::info("SessionEventsDispatcher - Close Popup Timeout found: {}", *reply.closeTimeoutText);
            } else {
                log::info("SessionEventsDispatcher - Close Popup Timeout value not found...");
            }
            if (reply.closeURL) {
                log::info("SessionEventsDispatcher - Close Popup URL found: {}", *reply.closeURL);
            } else {
                log::info("SessionEventsDispatcher - Close Popup URL value not found...");
            }
            // A missing close URL is passed as empty text.
            onOwner([timeout = reply.closeTimeout, url = reply.closeURL.value_or("")](Owner& owner) {
                owner.HandleViewerCloseWithTimeout(timeout, url);
            });
        }
    } else {
        log::error("SessionEventsDispatcher::VuComServerCommResponseReceived - Completed with errors | ErrorCode - "
                   "{} | {}",
                   resultText, reply.result);
    }
    // Termination follows any parsed reply, success or not; the timer is still re-armed and the
    // list pruned.
    if (terminateAfter_) terminateProcess();
    rescheduleEventsTimer();
    clearProcessedEvents();
}

void SessionEventsDispatcher::retryOrWait() {
    // retries_ resets only on a successful reply, so after kMaxRetries failed answers, later
    // failures go straight to the normal timer.
    if (retries_ >= kMaxRetries) {
        if (terminateAfter_) {
            terminateProcess();
        } else {
            rescheduleEventsTimer();
        }
    } else {
        ++retries_;
        // The wait holds only the events queue; the batch is built again on
        // the main queue, with what was queued meanwhile.
        retryTimer_ = eventsQueue_.after(kRetryWait, [weak = weak_from_this()] {
            platform::MainQueue::shared().async([weak] {
                if (const auto held = weak.lock()) held->dispatchEvents();
            });
        });
    }
    clearProcessedEvents();
}

// A failed request is not retried: it ends the process when asked, or else waits for the next
// tick.
void SessionEventsDispatcher::VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) {
    if (&client != client_.get()) return;
    log::error("SessionEventsDispatcher::VuComServerCommRequestFailed - Failed with error: {}", responseCode);
    if (terminateAfter_) {
        terminateProcess();
    } else {
        rescheduleEventsTimer();
    }
}

// MARK: - Stop

void SessionEventsDispatcher::stop(bool terminate) {
    // terminateAfter_ is set before terminating_, so the dispatch that follows sees it. From then
    // on addEvent refuses events, and the timer stops at its next tick.
    terminateAfter_ = terminate;
    terminating_ = true;
    platform::MainQueue::shared().async([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->dispatchEvents();
    });
}

}  // namespace viewer
