/*
 * Sends the viewer a provider-status packet whose body is the bytes of kLoaded, with no
 * terminator.
 */
#include "PeerVaultProvider.h"

#include <string_view>

namespace devpeer {

void PeerVaultProvider::announce(fixtures::FakeAgent& agent) {
    const std::string_view text = kLoaded;
    agent.send(kProviderStatusPacket, noxa::Bytes(text.begin(), text.end()));
}

}  // namespace devpeer
