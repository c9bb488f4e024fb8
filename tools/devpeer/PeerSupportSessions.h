#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"

namespace devpeer {

// The development back end's new support sessions ("0x00000030": a PIN
// and a join link, or a calling card's code and link, with an e-mail
// template) and request transfers ("0x000000A1": the chosen recipient,
// comment and urgent flag, told on the peer's log and kept).
//
// Threads: `respond` runs on the server's thread; a mutex guards what it
// keeps.
class PeerSupportSessions {
public:
    struct Transfer {
        std::string requestId;
        std::string departmentId;
        std::string technicianId;
        std::string comment;
        std::string urgent;
    };

    // `host` is the back end's "127.0.0.1:<port>"; `say` writes a line to
    // the peer's log.
    PeerSupportSessions(std::string host, std::function<void(const std::string&)> say);

    std::optional<fixtures::ScriptedAnswer> respond(const fixtures::ReceivedRequest& request);
    std::vector<Transfer> transfers() const;
    int sessionsCreated() const;

private:
    std::string host_;
    std::function<void(const std::string&)> say_;
    mutable std::mutex mutex_;
    std::vector<Transfer> transfers_;
    int sessions_ = 0;
};

}  // namespace devpeer
