/*
 * Answers the console's chat-close call with a fixed XML success and reports its token; any other
 * request gives nothing, leaving it to other responders.
 */
#include "PeerChat.h"

namespace devpeer {

std::optional<fixtures::ScriptedAnswer> PeerChat::respond(const fixtures::ReceivedRequest& request) const {
    constexpr std::string_view kClose = "/chat/closeChat";
    if (!request.target.starts_with(kClose)) return std::nullopt;
    const auto query = request.target.find('?');
    // The token is everything after the first '?', parameter name included, e.g. "token=ab"; it is
    // empty when there is no '?'.
    const std::string token = query == std::string::npos ? "" : request.target.substr(query + 1);
    if (say_) say_("closeChat: " + token);
    return fixtures::ScriptedAnswer{200, {{"Content-Type", "text/xml"}},
                                    "<response><retcode>0x00000001</retcode></response>"};
}

}  // namespace devpeer
