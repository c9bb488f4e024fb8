#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "console/backend/RealtimeClient.h"
#include "noxautils/Bytes.h"
#include "platform/Timer.h"
#include "platform/net/HttpClient.h"

namespace console {

// Our stand-in for a publish and subscribe client: a long poll over HTTPS
// (see `LongPollAnswer` for the texts). Subscribing starts the poll; each
// answer hands its messages to the listener and polls again at once. The
// first answer reports "connected"; a failed poll after that reports an
// unexpected disconnect, a failure before any answer the kind of failure
// (access denied, time-out, network); either is reported once per run of
// failures, and the poll is retried every `kRetryDelay` until an answer
// comes ("reconnected"). Presence is not carried: no presence events come.
//
// The subscribe key and the channel names travel in the poll's URL and are
// never logged.
//
// Threads: see `RealtimeClient`; the poll's transfer reports on the main
// queue, and the retry timer follows the installed clock.
class LongPollRealtimeClient : public RealtimeClient, public std::enable_shared_from_this<LongPollRealtimeClient> {
public:
    // How long the service may hold a poll, with a margin.
    static constexpr auto kPollTimeout = std::chrono::seconds(320);
    static constexpr auto kRetryDelay = std::chrono::seconds(5);

    LongPollRealtimeClient(RealtimeConfiguration configuration, std::string baseURL);
    ~LongPollRealtimeClient() override;

    // The production factory: a long-poll client on the service named by
    // `realtime.base_url`, or none (logged once per process) when that is
    // empty.
    static RealtimeClientFactory factory();

    void addListener(std::weak_ptr<RealtimeListener> listener) override;
    void removeListener() override;
    void subscribe(const std::vector<std::string>& channels, bool withPresence) override;
    void unsubscribe(const std::vector<std::string>& channels, bool withPresence) override;
    void timeWithCompletion(std::function<void(std::optional<int64_t>, const RealtimeStatus&)> completion) override;

    int64_t cursor() const { return cursor_; }

private:
    void poll();
    void pollEnded(uint64_t generation, const platform::HttpResult& result);
    void report(const RealtimeStatus& status);
    platform::HttpRequest request(const std::string& url, platform::Duration timeout) const;

    RealtimeConfiguration configuration_;
    std::string baseURL_;
    std::weak_ptr<RealtimeListener> listener_;
    std::vector<std::string> channels_;
    bool subscribed_ = false;
    // Bumped by every subscribe and unsubscribe, so that the reports of an
    // older poll are dropped.
    uint64_t generation_ = 0;
    bool connected_ = false;
    bool everConnected_ = false;
    bool failing_ = false;
    int64_t cursor_ = 0;
    long status_ = 0;
    noxa::Bytes body_;
    bool tooLong_ = false;
    std::shared_ptr<platform::HttpTransfer> transfer_;
    std::shared_ptr<platform::HttpTransfer> timeTransfer_;
    platform::Timer retryTimer_;
};

}  // namespace console
