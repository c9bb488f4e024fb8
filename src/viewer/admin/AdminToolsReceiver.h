#pragma once

#include <cstdint>
#include <memory>

#include "noxautils/Bytes.h"
#include "viewer/admin/RegistryReceiver.h"

namespace viewer {

// What the session connection hands to the remote administration tools
// through `Viewer`, which implements it.
class AdminToolsReceiver {
public:
    virtual ~AdminToolsReceiver() = default;

    // Command-line packets 272, 274 and 276; on "system_shell_queue".
    virtual void HandleNewSystemShellPacket(uint32_t type, noxa::ByteView data) = 0;
    // Terminal-session packets 88 to 91; on the main queue.
    virtual void HandleWTSSessionPacket(uint32_t type, noxa::ByteView data) = 0;
    // The registry tab's model; none before the tab was opened.
    virtual std::shared_ptr<RegistryReceiver> registryModel() = 0;
};

}  // namespace viewer
