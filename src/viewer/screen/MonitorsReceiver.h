#pragma once

#include <string>
#include <vector>

#include "viewer/feature/PacketRoutes.h"

namespace viewer {

// The remote monitors model's packets, both on "monitorsinfo", and the
// description of the local monitors. The subsystem creates the model once
// per connection and registers it under `kRoutes`.
class MonitorsReceiver : public PacketReceiver {
public:
    static constexpr uint32_t kMonitorAckPacket = 95;
    static constexpr uint32_t kMonitorPreviewFirst = 305;
    static constexpr uint32_t kMonitorPreviewLast = 306;
    static inline const std::vector<PacketRoute> kRoutes = {
        {kMonitorAckPacket, kMonitorAckPacket, PacketQueue::Monitors},
        {kMonitorPreviewFirst, kMonitorPreviewLast, PacketQueue::Monitors},
    };

    // Monitor-change acknowledgement XML (95).
    virtual void HandleMonitorACK(noxa::ByteView data) = 0;
    // Monitor preview replies (305, 306).
    virtual void HandleMonitorPreviewResponse(noxa::ByteView data) = 0;
    // The technician's own monitors as XML, for the session events.
    virtual std::string GetLocalMonitorsInfoXML() = 0;

    void receivePacket(uint32_t type, noxa::ByteView data) final {
        if (type == kMonitorAckPacket) {
            HandleMonitorACK(data);
        } else {
            HandleMonitorPreviewResponse(data);
        }
    }
};

}  // namespace viewer
