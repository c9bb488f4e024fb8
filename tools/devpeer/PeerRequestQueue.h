#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"

namespace devpeer {

// The development back end's queue of support requests: three at start (an
// urgent one, one transferred to the technician, one paused), topped up by
// `rotate` to at most five, as the requests poll ("0x00000010") lists them
// with their waiting times. A request leaves when it is accepted or when it
// has waited a quarter of an hour, never from under a technician who is
// still reading it; the urgent mark ("0x00000044") is
// kept per request. Each request is one customer at one computer
// (`PeerIdentity`): its details ("0x00000012"), the accept answer
// ("0x00000042", a launch of this peer's agent) and the viewer's lookup of
// the session it opens ("getserverbyid.php", by the posted "requestid")
// all name that customer and computer, and the agent speaks as them.
//
// Threads: `respond` runs on the server's thread, `rotate` on the peer's
// main thread, `agentIdentity` on the agent's; a mutex guards the queue.
class PeerRequestQueue {
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    struct Request {
        uint64_t id = 0;
        std::string customerName;
        std::string customerEmail;
        std::string computerName;
        std::string computerDomain;
        std::string description;
        int queue = 1;
        bool urgent = false;
        bool transferred = false;
        bool paused = false;
        std::chrono::system_clock::time_point created;
    };

    // Accepted requests launch the agent with this server id and unique id.
    explicit PeerRequestQueue(Now now = std::chrono::system_clock::now, std::string serverId = "DEVPEER-1",
                              std::string serverUID = "UID-1");

    // Answers the poll, the details, accepting and the urgent mark on the
    // technician web service, and the lookup once `setLookupServers` gave
    // its server list; other requests go on to the next responder.
    std::optional<fixtures::ScriptedAnswer> respond(const fixtures::ReceivedRequest& request);
    // The poll's answer as it stands.
    std::string requestListAnswer() const;
    // Requests that have waited `kLongestWait` leave; a new one comes while
    // fewer than `kMostWaiting` wait. (An accepted request has already
    // left the queue; the lookup still finds it.)
    void rotate();
    static constexpr size_t kMostWaiting = 5;
    static constexpr std::chrono::minutes kLongestWait{15};
    std::vector<Request> requests() const;
    // The "servers" element of the lookup answer (where the agent is).
    void setLookupServers(std::string serversElement);
    // Whom the agent speaks as: the customer and computer of the request the
    // last lookup named; the agent's own computer before the first lookup
    // and after one that named no request the queue knows.
    struct AgentIdentity {
        std::string customerName;
        std::string computerName;
    };
    AgentIdentity agentIdentity() const;

private:
    std::string urgentAnswer(const std::string& id, const std::string& urgent);
    std::string detailsAnswer(const std::string& id) const;
    std::string acceptAnswer(const std::string& id);
    std::string lookupAnswer(const std::string& requestId);
    // The request of that id: the queue's, else an accepted one; caller
    // holds the mutex.
    const Request* find(const std::string& id) const;

    Now now_;
    const std::string serverId_;
    const std::string serverUID_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<Request> accepted_;
    std::string lookupServers_;
    AgentIdentity agentIdentity_;
    uint64_t nextId_ = 1;
};

}  // namespace devpeer
