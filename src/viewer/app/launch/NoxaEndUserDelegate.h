#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/sessionwindow/ViewerController.h"

namespace viewer {

// The end-user launch: reads the launch link given after "-is_enduser"
// (a 9-character scheme prefix, then base64 of the blank-separated names
// and values "-s <server id> -bu <user> -bl <login key> -bk <request key>
// -bid <request id> ...") and starts the session window with it. The link
// carries the login and request keys, so it is never logged, only its
// length.
//
// Threads: the main thread, during start-up.
class NoxaEndUserDelegate {
public:
    // Links shorter than this are incomplete.
    static constexpr size_t kMinLinkLength = 10;
    // The scheme prefix before the payload.
    static constexpr size_t kSchemeLength = 9;
    // Longest link taken, in characters.
    static constexpr size_t kMaxLinkLength = kSchemeLength + 8 * 1024;

    explicit NoxaEndUserDelegate(ViewerController::Factory makeWindow,
                                 noxa::NoxaEndpointsManager& endpoints = noxa::NoxaEndpointsManager::sharedInstance());

    // The argument after the first "-is_enduser" that has one; "" when none.
    static std::string GetDataFromURL(const std::vector<std::string>& arguments);

    // Reads the link; false, logged, when it is too short, too long or its
    // payload is not base64. The values themselves are not checked.
    bool readURL(const std::string& link);
    // Reads the link and starts the session; none when the link was
    // refused or no window could be made.
    std::shared_ptr<ViewerController> StartEndUserViewerFromURL(const std::string& link,
                                                                 std::shared_ptr<CommunicationManager> manager);
    // Shows the session window and starts its session with the values read.
    std::shared_ptr<ViewerController> startViewer(std::shared_ptr<CommunicationManager> manager);

    std::string getServerUID() const { return serverId; }
    std::string getUsername() const { return username; }
    std::string getLoginKey() const { return loginKey; }
    std::string getRequestKey() const { return requestKey; }
    std::string getRequestID() const { return reqId; }

private:
    const ViewerController::Factory makeWindow_;
    noxa::NoxaEndpointsManager& endpoints_;

    std::string serverId;
    std::string username;
    std::string loginKey;
    std::string requestKey;
    std::string reqId;
};

}  // namespace viewer
