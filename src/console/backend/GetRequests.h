#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend/ConsoleAccountCalls.h"
#include "console/backend/LongPollRealtimeClient.h"
#include "console/backend/RealtimeClient.h"
#include "console/backend/VuComServerComm.h"
#include "platform/SerialQueue.h"
#include "platform/Timer.h"

namespace console {

// What one answer of the requests poll says.
struct RequestsPollAnswer {
    // "retcode" as found; none when the answer has no such element.
    std::optional<std::string> retcode;
    bool success = false;
    // Seconds to the next timed poll, at least `kMinimumIntervalSeconds`:
    // only on success with a non-empty "requestlisttimer", when the answer
    // is also the request list to hand on.
    std::optional<int64_t> timetogo;

    static constexpr int64_t kMinimumIntervalSeconds = 10;
};

RequestsPollAnswer readRequestsPollAnswer(std::string_view response);

// What the feed tells the requests controller, on the main thread.
class GetRequestsDelegate {
public:
    virtual ~GetRequestsDelegate() = default;
    // The back end asks for a keep-alive call now.
    virtual void callKeepAlive() = 0;
    // A poll failed: start the no-connection countdown.
    virtual void doLogoutTimer() = 0;
    // The back end answered, or the push channel connected.
    virtual void cancelLogoutTimer() = 0;
    // The whole text of a successful poll answer: the request list.
    virtual void requestsListReceived(const std::string& response) = 0;
};

// Keeps the queue of support requests current: polls the request list
// (action "0x00000010") at the interval the last answer set, and at once
// when the push channel brings a notice of a change; relays a push asking
// for a keep-alive, and whether the back end is reachable. A failed poll is
// retried after the last interval, and at least `kFailedPollRetryDelay`.
//
// The push client is made by the factory (none runs the feed on its timed
// polls alone), on the feed's set-up queue; it subscribes a second later.
//
// Threads: polls, answers, timers, push events and delegate calls on the
// main thread; only the push client's creation runs on `realtimeQueue`.
class GetRequests : public VuComServerCommDelegate,
                    public RealtimeListener,
                    public std::enable_shared_from_this<GetRequests> {
public:
    static constexpr const char* kAction = "0x00000010";
    static constexpr const char* kVersion = ConsoleAccountCalls::kVersion;
    static constexpr auto kFailedPollRetryDelay = std::chrono::seconds(5);
    static constexpr auto kSubscribeDelay = std::chrono::seconds(1);

    // `factory` makes the push client (the production one by default);
    // `url` is the technician web-service page, by default the endpoints
    // manager's.
    static std::shared_ptr<GetRequests> create(std::weak_ptr<GetRequestsDelegate> delegate,
                                               RealtimeClientFactory factory = LongPollRealtimeClient::factory(),
                                               std::string url = {});
    GetRequests(std::weak_ptr<GetRequestsDelegate> delegate, RealtimeClientFactory factory, std::string url);
    ~GetRequests() override;

    // Starts the feed: the first poll on the next turn of the main queue.
    void getRequests(bool enabled, const std::string& user, const std::string& key, const std::string& channel,
                     const std::string& subKey);
    // No further polls or delegate calls; leaves the push channels.
    void cancelFetch();
    // A timed poll `timetogo` seconds from now, in place of a pending one.
    void restartGetTimer();
    // One poll now.
    void sendGetRequest();
    void unsubscribeRealtimeChannels();

    bool enabled() const { return enabled_; }
    int64_t timetogo() const { return timetogo_; }
    bool timerPending() const { return getRequestsTimer_.isValid(); }
    const std::shared_ptr<RealtimeClient>& client() const { return client_; }

    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;

    void didReceiveMessage(const RealtimeMessage& message) override;
    void didReceivePresenceEvent(const RealtimePresence& event) override;
    void didReceiveStatus(const RealtimeStatus& status) override;

private:
    void clientReady(std::shared_ptr<RealtimeClient> client);
    void subscribeRealtimeChannels();
    void schedulePoll(platform::Duration delay);

    std::weak_ptr<GetRequestsDelegate> delegate_;
    RealtimeClientFactory factory_;
    std::string url_;
    std::string username_;
    std::string loginKey_;
    std::string subscribeKey_;
    std::shared_ptr<VuComServerComm> getReqs_;
    bool enabled_ = false;
    bool cancelled_ = false;
    platform::Timer getRequestsTimer_;
    platform::Timer subscribeTimer_;
    std::shared_ptr<RealtimeClient> client_;
    int64_t timetogo_ = -1;
    std::vector<std::string> realtimeChannels_;
    // Last: stopped (its worker joined) before the members its tasks read.
    std::unique_ptr<platform::SerialQueue> realtimeQueue_;
};

}  // namespace console
