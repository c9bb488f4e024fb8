#pragma once

#include <cstdint>
#include <vector>

#include "viewer/feature/PacketRoutes.h"

namespace viewer {

// The bridge to the video-chat helper program; one per connection,
// registered under `kRoutes`. The session's flush stops it.
class VideoChatLink : public PacketReceiver {
public:
    // Video-chat packets 384 to 393, 400 and 401, on "video_chat_queue".
    static inline const std::vector<PacketRoute> kRoutes = {
        {384, 393, PacketQueue::VideoChat},
        {400, 401, PacketQueue::VideoChat},
    };

    virtual bool isRunning() = 0;
    // Asks the peer for a video chat unless one runs.
    virtual void start() = 0;
    // Closes the helper when it runs.
    virtual void stop() = 0;
    virtual void processRemotePacket(uint32_t type, noxa::ByteView data) = 0;

    void receivePacket(uint32_t type, noxa::ByteView data) final { processRemotePacket(type, data); }
    void connectionFlushed() override { stop(); }
};

}  // namespace viewer
