#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/session/SessionRecords.h"
#include "viewer/transport/GatewayLink.h"
#include "viewer/transport/VuViewerGWTCPComDelegate.h"

namespace viewer {

// The viewer's side of the one TCP stream to the remote agent: tries the
// connection candidates in order (a direct peer pairs at TCP connect; a
// gateway runs its line protocol until it reports the agent paired), then
// reads the framed stream and hands each frame to its delegate.
//
// One client serves one run through the candidate list; the owner makes a
// new one for every run.
class VuViewerGWTCPCom : public GatewayLink, public std::enable_shared_from_this<VuViewerGWTCPCom> {
public:
    // The four key texts come from the back end's lookup answer; they are
    // kept in memory only and never logged.
    static std::shared_ptr<VuViewerGWTCPCom> initWithServerID(
        std::string serverID, std::weak_ptr<VuViewerGWTCPComDelegate> delegate,
        std::vector<RemoteConnectionData> connections, std::string serverIDSignature,
        std::string viewerPublicKeyPEMBase64, std::string viewerPublicKeySignature,
        std::string viewerPrivateKeyPEMBase64);
    ~VuViewerGWTCPCom() override;
    VuViewerGWTCPCom(const VuViewerGWTCPCom&) = delete;
    VuViewerGWTCPCom& operator=(const VuViewerGWTCPCom&) = delete;

    // Connects to the candidate at the current index.
    void startConnection();
    // Closes the socket when it is connected; the end is reported once.
    void disconnect();

    void handleConnectionFailed() override;
    std::optional<RemoteConnectionData> getCurrentConnectionData() override;
    void addPacket(uint64_t length, uint32_t tag) override;

private:
    VuViewerGWTCPCom();
};

}  // namespace viewer
