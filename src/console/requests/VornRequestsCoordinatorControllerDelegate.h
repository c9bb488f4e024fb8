#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/backend/ConnectToPcRequest.h"

namespace console {

class VornRequestData;

// What the requests coordinator tells the classic console window, in the
// order of its protocol.
class VornRequestsCoordinatorControllerDelegate {
public:
    virtual ~VornRequestsCoordinatorControllerDelegate() = default;
    // A request was selected in the list; none when the selection was
    // cleared.
    virtual void requestsCoordinatorControllerDidSelectRequest(const std::shared_ptr<VornRequestData>& request) = 0;
    virtual void requestsCoordinatorControllerDidRequestUnpauseSessionWithId(const std::string& sessionId) = 0;
    // Poll the request list now.
    virtual void requestsCoordinatorControllerDidRequestRefresh() = 0;
    // The list was refreshed and holds `count` requests.
    virtual void requestsCoordinatorControllerDidRefresh(int64_t count) = 0;
    // The technician accepted a request: a viewer is launched for it.
    virtual void requestsCoordinatorControllerDidCommitConnectRequest(const LaunchRequest& request) = 0;
    // The request list could not be read: the technician is signed out
    // silently.
    virtual void requestsWithRequestsCoordinatorControllerDidFailedGetRequests() = 0;
};

}  // namespace console
