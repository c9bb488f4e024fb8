#pragma once

#include <string_view>

namespace console {

// The notices the back end pushes on a technician's channel. A message may
// hold several; the first kind of this list that it holds anywhere wins.
enum class PushNotice {
    RequestReceivedOrTransferred,  // "<cmd>0x0001</cmd>"
    RequestAccepted,               // "<cmd>0x0013</cmd>"
    RequestRejected,               // "<cmd>0x0014</cmd>"
    QueueChanged,                  // "<cmd>0x0030</cmd>"
    OnlineStatusChanged,           // "<cmd>0x0017</cmd>"
    KeepAliveNow,                  // "<cmd>0x0016</cmd>"
    Unhandled,
};

PushNotice matchPushNotice(std::string_view message);

// Whether the notice asks for a requests poll now.
bool noticeAsksForPoll(PushNotice notice);

}  // namespace console
