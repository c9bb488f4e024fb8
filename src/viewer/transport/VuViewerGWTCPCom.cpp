/*
 * Defines the client's factory and its link methods with empty bodies: initWithServerID ignores
 * all seven arguments and hands back a fresh client, the start, disconnect, failure and packet
 * methods do nothing, and getCurrentConnectionData answers nothing.
 */
#include "viewer/transport/VuViewerGWTCPCom.h"

// Placeholder until the gateway client lands: every run ends at once.

namespace viewer {

VuViewerGWTCPCom::VuViewerGWTCPCom() = default;
VuViewerGWTCPCom::~VuViewerGWTCPCom() = default;

std::shared_ptr<VuViewerGWTCPCom> VuViewerGWTCPCom::initWithServerID(std::string, std::weak_ptr<VuViewerGWTCPComDelegate>,
                                                                     std::vector<RemoteConnectionData>, std::string,
                                                                     std::string, std::string, std::string) {
    // The constructor is private, so std::make_shared cannot reach it; the client is built with
    // new and wrapped here instead.
    return std::shared_ptr<VuViewerGWTCPCom>(new VuViewerGWTCPCom());
}

void VuViewerGWTCPCom::startConnection() {}
void VuViewerGWTCPCom::disconnect() {}
void VuViewerGWTCPCom::handleConnectionFailed() {}
std::optional<RemoteConnectionData> VuViewerGWTCPCom::getCurrentConnectionData() { return std::nullopt; }
void VuViewerGWTCPCom::addPacket(uint64_t, uint32_t) {}

}  // namespace viewer
