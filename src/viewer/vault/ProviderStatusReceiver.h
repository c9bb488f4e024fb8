#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/vault/ProviderStatusDelegate.h"

namespace viewer {

// The remote password-manager provider's status (packet 368): records that
// it was loaded or unloaded and tells the delegate whether the provider is
// active, which it is when loaded and the session's permissions leave the
// credentials vault enabled.
//
// Threads: packets on the receiving thread; the delegate hears on the main
// queue.
class ProviderStatusReceiver final : public PacketReceiver {
public:
    static constexpr uint32_t kProviderStatusPacket = 368;
    static inline const std::vector<PacketRoute> kRoutes = {
        {kProviderStatusPacket, kProviderStatusPacket, PacketQueue::Receiving},
    };

    // `isVaultDisabled` answers from the session's permissions; none counts
    // as enabled.
    static std::shared_ptr<ProviderStatusReceiver> create(PacketRegistry& registry, std::weak_ptr<PacketSender> session,
                                                          std::weak_ptr<ProviderStatusDelegate> delegate,
                                                          std::function<bool()> isVaultDisabled);
    ProviderStatusReceiver(std::weak_ptr<PacketSender> session, std::weak_ptr<ProviderStatusDelegate> delegate,
                           std::function<bool()> isVaultDisabled)
        : session_(std::move(session)), delegate_(std::move(delegate)), isVaultDisabled_(std::move(isVaultDisabled)) {}

    // The agent's text: Windows-1252, with a "loaded" or "unloaded" tag.
    void receivePacket(uint32_t type, noxa::ByteView data) override;

private:
    const std::weak_ptr<PacketSender> session_;
    const std::weak_ptr<ProviderStatusDelegate> delegate_;
    const std::function<bool()> isVaultDisabled_;
};

}  // namespace viewer
