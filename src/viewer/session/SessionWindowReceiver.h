#pragma once

#include <cstdint>
#include <vector>

#include "viewer/feature/PacketRoutes.h"

namespace viewer {

// The packet families the session window handles itself, which it
// registers when the session starts: chat packets (96 to 103, 105) on
// "chat_queue", file-transfer packets on "ftp", the monitors XML (83) on
// "monitorsinfo", and remote-cursor packets (112 to 114) on
// "mouse_feedback", each dropped as it arrives while the window hides the
// remote cursor.
struct SessionWindowRoutes {
    static inline const std::vector<PacketRoute> kChat = {
        {96, 103, PacketQueue::Chat},
        {105, 105, PacketQueue::Chat},
    };
    static inline const std::vector<PacketRoute> kFileTransfer = {
        {4, 7, PacketQueue::FileTransfer},
        {16, 18, PacketQueue::FileTransfer},
        {32, 34, PacketQueue::FileTransfer},
        {321, 321, PacketQueue::FileTransfer},
    };
    static inline const std::vector<PacketRoute> kMonitorsData = {{83, 83, PacketQueue::Monitors}};
    static inline const std::vector<PacketRoute> kMouseFeedback = {{112, 114, PacketQueue::MouseFeedback}};
};

// What the session connection tells the session window through `Viewer`.
class SessionWindowReceiver {
public:
    virtual ~SessionWindowReceiver() = default;

    // A new round-trip time for the connection information.
    virtual void HandlePingUpdate(uint32_t milliseconds) = 0;
};

}  // namespace viewer
