#pragma once

#include <cstdint>

#include "noxautils/Bytes.h"

namespace viewer {

// The remote-audio module of a connection.
class RemoteAudioReceiver {
public:
    virtual ~RemoteAudioReceiver() = default;

    // Remote-audio packets 512 to 514; on "remote_audio_queue".
    virtual void processRemotePacket(uint32_t type, noxa::ByteView data) = 0;
};

}  // namespace viewer
