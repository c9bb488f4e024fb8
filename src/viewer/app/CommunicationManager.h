#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "noxautils/endpoints/NoxaEndpointsManager.h"

namespace viewer {

// The launch state the session transport reads: the launch flavour of the
// viewer process and the back-end endpoints it implies.
//
// Thread safety: every member may be called from any thread.
class CommunicationManager {
public:
    // Launch flavours (session types).
    static constexpr int64_t kDeviceManagement = 0;
    static constexpr int64_t kStandalone = 1;
    static constexpr int64_t kEndUser = 2;
    static constexpr int64_t kDeviceManagementStaging = 3;
    static constexpr int64_t kMonitoring = 5;
    static constexpr int64_t kDeviceManagementLegacy = 6;
    static constexpr int64_t kSecondBrand = 7;

    explicit CommunicationManager(noxa::NoxaEndpointsManager& endpoints = noxa::NoxaEndpointsManager::sharedInstance())
        : endpoints_(endpoints) {}

    int64_t SessionType() const { return sessionType_; }
    // Sets the flavour and updates the endpoints' device-management switch.
    void setSessionType(int64_t type);
    // Whether the launch asked for the device-management flavour, in which a
    // heartbeat client reports the session.
    bool isHubfold() const { return hubfold_; }
    void setIsHubfold(bool hubfold) { hubfold_ = hubfold; }

    // The base under which every back-end page of the session is posted.
    std::string comserverURL() const { return endpoints_.comserverBaseURL(); }
    std::string updateComserverURL() const { return endpoints_.legacyComserverBaseURL(); }

    // The endpoints' device-management switch: on for the monitoring
    // flavour, else the launch's own flag.
    void updateURLS();
    // Reads the region out of a server identifier of eight "-"-separated
    // parts (the third); an identifier of another shape names the flavour
    // of the older infrastructure instead. False when the identifier is
    // empty or its region part is.
    bool ProcessUID(const std::string& serverUID);

private:
    noxa::NoxaEndpointsManager& endpoints_;
    // -1 until the launch decides.
    std::atomic<int64_t> sessionType_{-1};
    std::atomic<bool> hubfold_{false};
};

}  // namespace viewer
