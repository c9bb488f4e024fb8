/*
 * Reads the link that follows "-is_enduser" and starts an end-user session from it.
 * StartEndUserViewerFromURL first lets readURL bound the link's length, decode the argument list
 * past the scheme prefix and fill the five session values through DirectLaunchValues with a
 * four-language list. Only then does startViewer mark the session as end-user, make the window and
 * start it with those values and no technician name.
 */
#include "viewer/app/launch/NoxaEndUserDelegate.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "noxautils/log/Log.h"
#include "viewer/app/launch/DirectLaunchValues.h"
#include "viewer/app/launch/LaunchLink.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewer {

namespace log = noxa::log;

namespace {

constexpr const char* kEndUserFlag = "-is_enduser";
// The languages an end-user link may choose.
constexpr std::array<std::string_view, 4> kEndUserLanguages = {"en", "pt", "es", "de"};

}  // namespace

NoxaEndUserDelegate::NoxaEndUserDelegate(ViewerController::Factory makeWindow, noxa::NoxaEndpointsManager& endpoints)
    : makeWindow_(std::move(makeWindow)), endpoints_(endpoints) {}

std::string NoxaEndUserDelegate::GetDataFromURL(const std::vector<std::string>& arguments) {
    std::string link = LaunchLink::argumentAfterFlag(arguments, kEndUserFlag);
    // Only the fact that a link was found is logged, never the link itself.
    if (!link.empty()) log::info("NoxaEndUserDelegate::GetDataFromURL - found URL...");
    return link;
}

bool NoxaEndUserDelegate::readURL(const std::string& link) {
    // Length bounds come before decoding; any failure returns false with the earlier values left
    // untouched, since clearing happens only after a successful decode.
    if (link.size() < kMinLinkLength) {
        log::error("NoxaEndUserDelegate::StartEndUserViewerFromURL - SessionType - End User - Error, url is "
                   "incompleted... lenght: {}",
                   link.size());
        return false;
    }
    if (link.size() > kMaxLinkLength) {
        log::error("NoxaEndUserDelegate::StartEndUserViewerFromURL - SessionType - End User - Error, url of {} "
                   "characters, more than {}",
                   link.size(), kMaxLinkLength);
        return false;
    }
    const auto pieces = LaunchLink::argumentsOfLink(link, kSchemeLength);
    if (!pieces) {
        log::error("NoxaEndUserDelegate::StartEndUserViewerFromURL - SessionType - End User - Error, url is not "
                   "base64 ({} characters)",
                   link.size());
        return false;
    }

    // Cleared so a decoded link that lacks a value does not keep one from an earlier link.
    serverId.clear();
    username.clear();
    loginKey.clear();
    requestKey.clear();
    reqId.clear();
    // Every piece is read as a name, its value the piece after it.
    for (size_t at = 0; at < pieces->size(); ++at) {
        const std::string& token = (*pieces)[at];
        const std::string value = at + 1 < pieces->size() ? (*pieces)[at + 1] : std::string();
        DirectLaunchValues{serverId, username, loginKey, requestKey, reqId}.apply(token, value, endpoints_,
                                                                               kEndUserLanguages);
    }
    // True once the link decodes; whether the five values were all found is not checked here.
    return true;
}

std::shared_ptr<ViewerController> NoxaEndUserDelegate::StartEndUserViewerFromURL(
    const std::string& link, std::shared_ptr<CommunicationManager> manager) {
    if (!readURL(link)) return nullptr;
    // Only an existing manager is set here; a missing one is created and set in startViewer.
    if (manager) manager->setSessionType(CommunicationManager::kEndUser);
    log::info("NoxaEndUserDelegate::StartEndUserViewerFromURL - SessionType - End User");
    return startViewer(std::move(manager));
}

std::shared_ptr<ViewerController> NoxaEndUserDelegate::startViewer(std::shared_ptr<CommunicationManager> manager) {
    log::info("NoxaEndUserDelegate::startViewer - Called...");
    if (!manager) manager = std::make_shared<CommunicationManager>(endpoints_);
    manager->setSessionType(CommunicationManager::kEndUser);
    // Runs with the end-user type already set on the manager.
    manager->ProcessSessionType();
    auto window = makeWindow_ ? makeWindow_(manager) : nullptr;
    if (!window) return nullptr;
    window->showWindow(false);
    if (const std::string tag = manager->ViewerTag(); !tag.empty()) window->LoadingViewerTypeLbl(tag);
    // The manager is handed to the window again after the factory made the window with it.
    window->setCommunicationManager(manager);
    window->Start(Viewer::DirectSessionParameters{.userName = username,
                                                  .loginKey = loginKey,
                                                  .requestKey = requestKey,
                                                  .requestID = reqId,
                                                  .serverID = serverId,
                                                  .p2pAddress = manager->P2PAddress(),
                                                  .p2pPort = manager->P2PPort(),
                                                  .techName = std::string()});
    return window;
}

}  // namespace viewer
