#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace console {

// A publish and subscribe service's client, as the requests feed uses it:
// the back end pushes short notices on the technician's channel.

struct RealtimeConfiguration {
    std::string publishKey;
    std::string subscribeKey;
};

struct RealtimeStatus {
    enum class Operation { Subscribe, Unsubscribe, Heartbeat, Time, Other };
    enum class Category {
        Connected,
        Reconnected,
        Disconnected,
        UnexpectedDisconnect,
        AccessDenied,
        Timeout,
        NetworkIssues,
        // The service answered something it should not have.
        BadRequest,
        Unknown,
    };
    Operation operation = Operation::Other;
    Category category = Category::Unknown;
    bool error = false;
};

struct RealtimeMessage {
    std::string channel;
    std::string message;
};

struct RealtimePresence {
    // "join", "leave", "timeout", "state-change", ...
    std::string event;
    std::string uuid;
    std::string channel;
    int64_t timetoken = 0;
    int64_t occupancy = 0;
    std::string state;
};

class RealtimeListener {
public:
    virtual ~RealtimeListener() = default;
    virtual void didReceiveMessage(const RealtimeMessage& message) = 0;
    virtual void didReceivePresenceEvent(const RealtimePresence& event) = 0;
    virtual void didReceiveStatus(const RealtimeStatus& status) = 0;
};

// Threads: created on any thread; every other member is called, and every
// event and answer delivered, on the main thread.
class RealtimeClient {
public:
    virtual ~RealtimeClient() = default;
    // The listener is held weakly.
    virtual void addListener(std::weak_ptr<RealtimeListener> listener) = 0;
    virtual void removeListener() = 0;
    virtual void subscribe(const std::vector<std::string>& channels, bool withPresence) = 0;
    virtual void unsubscribe(const std::vector<std::string>& channels, bool withPresence) = 0;
    // The service's time, as a time token; none with the failed status.
    virtual void timeWithCompletion(std::function<void(std::optional<int64_t>, const RealtimeStatus&)> completion) = 0;
};

// Makes a client from a configuration; none when the feed is to run on its
// polls alone.
using RealtimeClientFactory = std::function<std::shared_ptr<RealtimeClient>(const RealtimeConfiguration&)>;

}  // namespace console
