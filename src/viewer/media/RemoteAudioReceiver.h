#pragma once

#include <cstdint>
#include <vector>

#include "viewer/feature/PacketRoutes.h"

namespace viewer {

// The remote-audio module of a connection, registered under `kRoutes`.
class RemoteAudioReceiver : public PacketReceiver {
public:
    // Remote-audio packets 512 to 514, on "remote_audio_queue".
    static inline const std::vector<PacketRoute> kRoutes = {{512, 514, PacketQueue::RemoteAudio}};

    virtual void processRemotePacket(uint32_t type, noxa::ByteView data) = 0;

    void receivePacket(uint32_t type, noxa::ByteView data) final { processRemotePacket(type, data); }
};

}  // namespace viewer
