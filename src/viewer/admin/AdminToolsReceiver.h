#pragma once

#include <cstdint>
#include <vector>

#include "viewer/feature/PacketRoutes.h"

namespace viewer {

// The remote administration tools' command line and terminal sessions,
// registered under `kRoutes`.
class AdminToolsReceiver : public PacketReceiver {
public:
    static constexpr uint32_t kTerminalSessionFirst = 88;
    static constexpr uint32_t kTerminalSessionLast = 91;
    // Terminal-session packets 88 to 91 on the main queue; command-line
    // packets 272, 274 and 276 on "system_shell_queue".
    static inline const std::vector<PacketRoute> kRoutes = {
        {kTerminalSessionFirst, kTerminalSessionLast, PacketQueue::Main},
        {272, 272, PacketQueue::SystemShell},
        {274, 274, PacketQueue::SystemShell},
        {276, 276, PacketQueue::SystemShell},
    };

    virtual void HandleNewSystemShellPacket(uint32_t type, noxa::ByteView data) = 0;
    virtual void HandleWTSSessionPacket(uint32_t type, noxa::ByteView data) = 0;

    void receivePacket(uint32_t type, noxa::ByteView data) final {
        if (type >= kTerminalSessionFirst && type <= kTerminalSessionLast) {
            HandleWTSSessionPacket(type, data);
        } else {
            HandleNewSystemShellPacket(type, data);
        }
    }
};

}  // namespace viewer
