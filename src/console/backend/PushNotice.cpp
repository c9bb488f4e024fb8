/*
 * Finds which notice kind a pushed message carries by a plain substring search for each marker,
 * and says which kinds call for a requests poll at once.
 */
#include "console/backend/PushNotice.h"

#include <array>
#include <utility>

namespace console {

PushNotice matchPushNotice(std::string_view message) {
    // Order matters: the first entry found wins, so a message holding both the 0x0016 and 0x0001
    // markers counts as RequestReceivedOrTransferred.
    static constexpr std::array<std::pair<std::string_view, PushNotice>, 6> kNotices{{
        {"<cmd>0x0001</cmd>", PushNotice::RequestReceivedOrTransferred},
        {"<cmd>0x0013</cmd>", PushNotice::RequestAccepted},
        {"<cmd>0x0014</cmd>", PushNotice::RequestRejected},
        {"<cmd>0x0030</cmd>", PushNotice::QueueChanged},
        {"<cmd>0x0017</cmd>", PushNotice::OnlineStatusChanged},
        {"<cmd>0x0016</cmd>", PushNotice::KeepAliveNow},
    }};
    for (const auto& [text, notice] : kNotices) {
        if (message.find(text) != std::string_view::npos) return notice;
    }
    return PushNotice::Unhandled;
}

bool noticeAsksForPoll(PushNotice notice) {
    switch (notice) {
    case PushNotice::RequestReceivedOrTransferred:
    case PushNotice::RequestAccepted:
    case PushNotice::RequestRejected:
    case PushNotice::QueueChanged: return true;
    default: return false;
    }
}

}  // namespace console
