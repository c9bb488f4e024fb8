#pragma once

#include <cstdint>
#include <memory>

#include "fixtures/FakeAgent.h"

namespace devpeer {

// The development agent's credential provider: it reports itself loaded
// once the session is ready, which makes the viewer's vault button
// usable, so that a newcomer can open the sample vault.
class PeerVaultProvider {
public:
    static constexpr uint32_t kProviderStatusPacket = 368;
    static constexpr const char* kLoaded = "<loaded/>";

    // Sends the provider's "loaded" status to the viewer.
    static void announce(fixtures::FakeAgent& agent);
};

}  // namespace devpeer
