#pragma once

#include <cstdint>
#include <memory>

#include "noxautils/Bytes.h"

namespace platform {
class TcpSocket;
}

namespace viewer {

class VuViewerGWTCPCom;

// The events of a gateway client run, delivered on the network thread, the
// client's serial context (its socket's notices run there too). `Viewer`
// implements it.
class VuViewerGWTCPComDelegate {
public:
    virtual ~VuViewerGWTCPComDelegate() = default;

    // The first "200 WAIT" of the gateway.
    virtual void onGatewayWaitingForPeer(VuViewerGWTCPCom& client) = 0;
    // Paired: from here the owner writes frames to the socket, and gives
    // the client the receiver of its frames (`setFrameReceiver`) before
    // returning, so that no frame is missed.
    virtual void onGatewayPeerConnectionEstablished(VuViewerGWTCPCom& client,
                                                    const std::shared_ptr<platform::TcpSocket>& socket,
                                                    bool isP2P) = 0;
    // One whole frame of `byteCount` bytes arrived and went to the frame
    // receiver.
    virtual void onGatewayDataAvailable(VuViewerGWTCPCom& client, uint64_t byteCount) = 0;
    // A write, or part of one, completed: its tag and byte count.
    virtual void onGatewayWriteDataWithTagComplete(VuViewerGWTCPCom& client,
                                                   const std::shared_ptr<platform::TcpSocket>& socket, int64_t tag,
                                                   uint64_t bytesDone) = 0;
    // The run is over; sent once per run.
    virtual void onGatewayConnectionEnded(VuViewerGWTCPCom& client) = 0;
    // TCP connected to a candidate.
    virtual void onGatewayConnecting() = 0;
    // The server-information request is about to be written.
    virtual void onGatewayConnected() = 0;
    // The gateway's server-information answer arrived.
    virtual void onGatewayInfoReceived() = 0;
    // The agent accepts TCP; the open request is about to be written.
    virtual void onGatewayPeerTCPConnectionStarted() = 0;
    // The agent does not accept TCP.
    virtual void onGatewayPeerTCPConnectionFailed() = 0;
    // The agent is not available.
    virtual void onGatewayPeerNotAvailable() = 0;
    // A read or write timed out: true extends it by 30 s.
    virtual bool onGatewayPeerShouldTimeout() = 0;
};

}  // namespace viewer
