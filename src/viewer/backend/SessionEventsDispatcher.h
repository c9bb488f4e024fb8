#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "platform/SerialQueue.h"
#include "platform/Timer.h"
#include "viewer/backend/SessionEvent.h"
#include "viewer/backend/SessionEventsStats.h"
#include "viewer/backend/VuComServerComm.h"
#include "viewer/session/SessionEventSink.h"

namespace viewer {

// What the back end answers to a batch of session events, read from its
// tagged reply text.
struct SessionEventsReply {
    static constexpr int32_t kSuccess = 1;
    static constexpr int32_t kDefaultCloseTimeout = 15;
    // The back end's numbers drive our timers: a zero interval would re-arm
    // a 0 s timer for ever, a negative one would wrap to a century. Values
    // outside these bounds are brought back inside them.
    static constexpr uint32_t kMinSendInterval = 1;
    static constexpr uint32_t kMaxSendInterval = 3600;
    static constexpr uint32_t kMaxNullEventCycles = 1000;
    static constexpr int32_t kMaxCloseTimeout = 3600;

    int32_t result = 0;
    bool sendNetworkStats = true;
    uint32_t nullEventCycles = 0;
    uint32_t sendInterval = 30;
    // Set when "disconnect" holds exactly "1".
    bool disconnect = false;
    // The countdown before the forced close, in seconds.
    int32_t closeTimeout = kDefaultCloseTimeout;
    std::optional<std::string> closeTimeoutText;
    std::optional<std::string> closeURL;
};

// Reads a reply of the events page; tags that are absent take their
// defaults, numbers out of their bounds are clamped (and logged).
SessionEventsReply parseSessionEventsReply(std::string_view text);

// The session's list of typed events and their poster: events are queued
// from any thread and posted in batches, as JSON inside a form post, to the
// back end's "save_session_info.php". The back end's reply confirms the
// batch, tunes the posting (interval, idle keep-alive, network statistics)
// and may order the session window to close.
//
// Delivery is at least once: an event stays in the list, and goes out with
// every batch, until a successful reply confirms it. A tick of the one-shot
// timer posts when events wait, or when the idle count reaches the null
// event cycles (a null event keeps the session known to the back end); the
// timer is re-armed only after a reply, a give-up or an empty batch, so one
// post is normally in flight. A reply with an empty body or a status other
// than 200 is retried at most three times, 5 s apart.
//
// `stop` takes no more events and posts what is pending; with `final` the
// session ends after that post's reply, or at once when nothing is pending.
//
// Threads: `addEvent`, `stop`, `HasPendingEventsToSend` and the summary may
// be called from any thread. The event list is guarded by `mutex_`; timer
// ticks, batches, the post and the client's replies run on the main queue;
// the 5 s retry wait runs on the serial queue "eventsQueue", so that it
// holds nothing else. The owner is called on the main queue. Flags and the
// server's settings are atomic.
class SessionEventsDispatcher final : public SessionEventSink,
                                      public VuComServerCommDelegate,
                                      public std::enable_shared_from_this<SessionEventsDispatcher> {
public:
    // What the dispatcher asks of the session it serves, on the main queue.
    class Owner {
    public:
        virtual ~Owner() = default;
        // The back-end port that answered, where later calls start.
        virtual void setPreferredComServerPort(uint32_t port) = 0;
        // The back end ordered the window closed after a countdown; a URL
        // may open at its end.
        virtual void HandleViewerCloseWithTimeout(int32_t timeout, const std::string& url) = 0;
        // The final post is done: end the process.
        virtual void HandleTerminateProcess() = 0;
    };

    struct Settings {
        // The back end's base address and the port of the first attempt.
        std::string comServer;
        uint32_t port = 0;
        std::string userName;
        std::string requestID;
        std::string loginKey;
    };

    static constexpr const char* kPage = "save_session_info.php";
    static constexpr const char* kAction = "save_session_cmds";
    static constexpr uint32_t kDefaultNullEventCycles = 2;
    static constexpr uint32_t kDefaultSendInterval = 30;
    static constexpr int32_t kMaxRetries = 3;
    static constexpr std::chrono::seconds kRetryWait{5};

    static std::shared_ptr<SessionEventsDispatcher> initWithViewer(std::shared_ptr<Owner> viewer, Settings settings);
    ~SessionEventsDispatcher() override;
    SessionEventsDispatcher(const SessionEventsDispatcher&) = delete;
    SessionEventsDispatcher& operator=(const SessionEventsDispatcher&) = delete;

    // SessionEventSink
    void start() override;
    void addEvent(uint32_t event, const std::string& textValue, int64_t intValue, double doubleValue,
                  std::chrono::system_clock::time_point dateTimeValue) override;
    void stop(bool terminate) override;
    bool HasPendingEventsToSend() override;
    std::optional<std::string> sessionEventSummary() override;
    bool SendNetworkStatisticsEvents() override { return SendNetworkStatisticsEvents_; }
    void AddRemoteKeyboardLayout(const std::string& layout) override;
    void AddNewResolution(uint32_t width, uint32_t height) override;

    // The timer, on the main queue.
    void rescheduleEventsTimer();
    void stopEventsTimer();
    void checkEventsStatus();

    void clearProcessedEvents();
    void dispatchEvents();
    void changePendingEventsToProcessed();

    // One event's JSON object, with the six members the back end reads.
    static nlohmann::json eventObject(const SessionEvent& event);
    // "tv": the text in Windows-1252 (characters it cannot hold dropped),
    // base64 with "-" for each padding character; "" for an empty text.
    static std::string encodedText(const std::string& text);
    // Compact JSON of an object; empty when it cannot be written.
    static std::string CreateEventObjectJSON(const nlohmann::json& object);

    SessionEventsStats& sessionEventsStats() { return sessionEventsStats_; }
    uint32_t nullEventCycles() const { return nullEventCycles_; }
    uint32_t sendInterval() const { return sendInterval_; }
    // Snapshot of the list, for tests and logs.
    std::vector<SessionEvent> events() const;
    // Immediate retries since the last successful reply.
    int32_t retries() const { return retries_; }
    // Main thread: whether a tick is scheduled.
    bool timerArmed() const { return dispatchTimer_.isValid(); }

    // VuComServerCommDelegate
    void VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                         uint32_t preferredPort) override;
    void VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) override;

private:
    SessionEventsDispatcher(std::shared_ptr<Owner> viewer, Settings settings);

    // The JSON objects of the next batch; marks their events sent.
    std::vector<nlohmann::json> putEventsOnJSONArray();
    void postEvents(const std::string& json);
    // After a reply without a usable result: a retry, or back to the timer.
    void retryOrWait();
    void terminateProcess();
    void onOwner(std::function<void(Owner&)> call);

    const std::shared_ptr<Owner> viewer_;
    const std::string userName_;
    const std::string requestID_;
    const std::string loginKey_;
    std::shared_ptr<VuComServerComm> client_;
    SessionEventsStats sessionEventsStats_;
    platform::SerialQueue eventsQueue_;

    mutable std::mutex mutex_;
    std::vector<SessionEvent> eventList_;  // guarded by mutex_

    std::atomic<bool> terminating_{false};
    std::atomic<bool> terminateAfter_{false};
    std::atomic<int32_t> retries_{0};
    std::atomic<uint32_t> nullEventCycles_{kDefaultNullEventCycles};
    std::atomic<uint32_t> sendInterval_{kDefaultSendInterval};
    std::atomic<bool> SendNetworkStatisticsEvents_{false};

    // Main thread.
    platform::Timer dispatchTimer_;
    int32_t nullEventsCounter_ = 0;
    platform::WallTime lastPostDate_;
    platform::Timer retryTimer_;
};

}  // namespace viewer
