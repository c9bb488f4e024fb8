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
// urgent one, one transferred to the technician, one paused), a new one
// each `rotate` with the oldest dropped, as the requests poll ("0x00000010")
// lists them with their waiting times; the urgent mark ("0x00000044") is
// kept per request.
//
// Threads: `respond` runs on the server's thread, `rotate` on the peer's
// main thread; a mutex guards the queue.
class PeerRequestQueue {
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    struct Request {
        uint64_t id = 0;
        std::string customerName;
        std::string computerName;
        std::string description;
        int queue = 1;
        bool urgent = false;
        bool transferred = false;
        bool paused = false;
        std::chrono::system_clock::time_point created;
    };

    explicit PeerRequestQueue(Now now = std::chrono::system_clock::now);

    // Answers the poll and the urgent mark on the technician web service;
    // other requests go on to the next responder.
    std::optional<fixtures::ScriptedAnswer> respond(const fixtures::ReceivedRequest& request);
    // The poll's answer as it stands.
    std::string requestListAnswer() const;
    // One new request; the oldest leaves.
    void rotate();
    std::vector<Request> requests() const;

private:
    std::string urgentAnswer(const std::string& id, const std::string& urgent);

    Now now_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    uint64_t nextId_ = 1;
};

}  // namespace devpeer
