#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/Locked.h"

namespace viewer {

// The viewer process's launch state: which launch flavour it runs (the
// session type), the tag shown while the session window loads, the peer's
// direct address given on the command line, and the back-end endpoints that
// follow from the flavour and the remote computer's server identifier. One
// per process: the start-up creates it, the flavour delegates fill it, the
// session window and the session transport read it.
//
// Thread safety: every member may be called from any thread; the texts are
// `Locked`, the session type atomic.
class CommunicationManager {
public:
    // Launch flavours (session types). 4 is reserved: nothing sets it.
    static constexpr int64_t kUndecided = -1;
    static constexpr int64_t kDeviceManagement = 0;
    static constexpr int64_t kStandalone = 1;
    static constexpr int64_t kEndUser = 2;
    static constexpr int64_t kDeviceManagementStaging = 3;
    static constexpr int64_t kReserved = 4;
    static constexpr int64_t kMonitoring = 5;
    static constexpr int64_t kDeviceManagementLegacy = 6;
    static constexpr int64_t kSecondBrand = 7;

    // Applies the undecided flavour to the endpoints.
    explicit CommunicationManager(noxa::NoxaEndpointsManager& endpoints = noxa::NoxaEndpointsManager::sharedInstance());

    int64_t SessionType() const { return sessionType_; }
    // Stores the flavour and applies it to the endpoints.
    void setSessionType(int64_t type);
    // The device-management group: the product's own launch links and the
    // two kinds of its sessions that `ProcessUID` recognises.
    bool isHubfold() const;
    // The device-management flavours and the monitoring product: their
    // launching product hears of the session's start and end.
    static bool reportsToLaunchingProduct(int64_t flavour);
    // Those and the end user's own viewer: sessions the launching product
    // lists as active, whose mouse orders need no administrator rights.
    static bool isListedSession(int64_t flavour);

    // The text of the session window's loading label; "" for none.
    std::string ViewerTag() const { return viewerTag_.get(); }
    void setViewerTag(std::string tag) { viewerTag_.set(std::move(tag)); }
    // The agent's direct address and port from the command line.
    std::optional<std::string> P2PAddress() const { return p2pAddress_.get(); }
    void setP2PAddress(std::optional<std::string> address) { p2pAddress_.set(std::move(address)); }
    std::optional<std::string> P2PPort() const { return p2pPort_.get(); }
    void setP2PPort(std::optional<std::string> port) { p2pPort_.set(std::move(port)); }

    // The base under which every back-end page of the session is posted.
    std::string comserverURL() const { return endpoints_.comserverBaseURL(); }
    std::string updateComserverURL() const { return endpoints_.legacyComserverBaseURL(); }
    noxa::NoxaEndpointsManager& endpoints() const { return endpoints_; }

    // The endpoints' host family: the device-management and monitoring
    // products' for the monitoring flavour and the device-management group,
    // the remote-support one otherwise.
    void updateURLS();
    // Re-applies the flavour once the launch values are in; the staging
    // device-management flavour gets its own loading tag.
    void ProcessSessionType();
    // Reads the region out of a server identifier of eight "-"-separated
    // parts (the third); an identifier of another shape names a
    // device-management flavour instead (staging or the older
    // infrastructure), replacing the flavour set so far. False when the
    // identifier is empty or its region part is.
    bool ProcessUID(const std::string& serverUID);

    // The short application name of the flavour, and the detailed one that
    // names the flavour and the platform.
    std::string appNameBySession() const;
    std::string detailedAppName() const;

private:
    noxa::NoxaEndpointsManager& endpoints_;
    std::atomic<int64_t> sessionType_{kUndecided};
    platform::Locked<std::string> viewerTag_;
    platform::Locked<std::optional<std::string>> p2pAddress_;
    platform::Locked<std::optional<std::string>> p2pPort_;
};

// The region part of the server identifier that the standalone and
// end-user launches carry.
class NoxaServerUIDDecoder {
public:
    // The third part of an identifier of exactly six "-"-separated parts;
    // none for any other shape.
    static std::optional<std::string> regionFromServerUID(const std::string& serverUID);
};

}  // namespace viewer
