#pragma once

#include <cstdint>

#include "noxautils/Bytes.h"

namespace viewer {

// The bridge to the video-chat helper program; one per connection.
class VideoChatLink {
public:
    virtual ~VideoChatLink() = default;

    virtual bool isRunning() = 0;
    // Asks the peer for a video chat unless one runs.
    virtual void start() = 0;
    // Closes the helper when it runs.
    virtual void stop() = 0;
    // Video-chat packets 384 to 393, 400 and 401; on "video_chat_queue".
    virtual void processRemotePacket(uint32_t type, noxa::ByteView data) = 0;
};

}  // namespace viewer
