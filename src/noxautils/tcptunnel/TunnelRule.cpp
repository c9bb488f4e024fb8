/*
 * Copies and compares port-forwarding rules. The copy constructor and assignment are written out
 * because the atomic localPort cannot be copied, so its current value is loaded and stored
 * instead.
 */
#include "noxautils/tcptunnel/TunnelRule.h"

namespace noxa {

TunnelRule::TunnelRule(const TunnelRule& other)
    : enable(other.enable),
      localPort(other.localPort.load()),
      localLowPort(other.localLowPort),
      localHighPort(other.localHighPort),
      remoteHost(other.remoteHost),
      remotePort(other.remotePort) {}

TunnelRule& TunnelRule::operator=(const TunnelRule& other) {
    enable = other.enable;
    localPort = other.localPort.load();
    localLowPort = other.localLowPort;
    localHighPort = other.localHighPort;
    remoteHost = other.remoteHost;
    remotePort = other.remotePort;
    return *this;
}

// Leaves out enable and localPort, so a rule whose chosen port has changed still equals its stored
// twin.
bool TunnelRule::operator==(const TunnelRule& other) const {
    return remotePort == other.remotePort && remoteHost == other.remoteHost && localLowPort == other.localLowPort &&
           localHighPort == other.localHighPort;
}

}  // namespace noxa
