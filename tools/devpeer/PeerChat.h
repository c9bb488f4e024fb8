#pragma once

#include <functional>
#include <optional>
#include <string>

#include "fixtures/https/HttpsTestServer.h"

namespace devpeer {

// The development back end's end of a device chat: the console's call that
// the chat window closed ("/chat/closeChat?token=..."), answered and told
// with the token it carried.
//
// Threads: `respond` runs on the server's thread and calls `say` there.
class PeerChat {
public:
    explicit PeerChat(std::function<void(const std::string&)> say) : say_(std::move(say)) {}
    std::optional<fixtures::ScriptedAnswer> respond(const fixtures::ReceivedRequest& request) const;

private:
    std::function<void(const std::string&)> say_;
};

}  // namespace devpeer
