#pragma once

#include <memory>
#include <string>

#include "platform/net/NetworkThread.h"
#include "viewer/app/launch/AppDelegate.h"

namespace viewer {

class BriefSystemInfoFeature;
class SessionWindowFeature;
class VaultSheetFeature;
class ViewerWindow;

// The application delegate's platform in the program: Qt message boxes,
// Qt's event loop, session windows on screen, and the link launcher on the
// process's network thread.
//
// Threads: main thread, except `exitNow`, which the crash hook may call
// from any thread.
class QtAppPlatform final : public AppDelegate::Platform {
public:
    // The network thread outlives the platform.
    explicit QtAppPlatform(platform::NetworkThread& network) : network_(network) {}

    void showAlert(const std::string& buttonTitle, const std::string& message, const std::string& informativeText,
                   std::function<void(int64_t)> onEnd) override;
    void terminate() override;
    void exitNow(int status) override;
    std::shared_ptr<ViewerController> makeViewerController(std::shared_ptr<CommunicationManager> manager) override;
    std::shared_ptr<BundleAppLauncher> makeLinkLauncher(const std::string& link, bool sessionRunning) override;
    std::string bundlePath() override;

    // The chat's tab of a session window, tied to its controller and window;
    // its quick dashboards go to the window's brief panel.
    static std::shared_ptr<SessionWindowFeature> makeChatFeature(const std::shared_ptr<ViewerController>& controller,
                                                                 ViewerWindow* window,
                                                                 std::weak_ptr<BriefSystemInfoFeature> briefPanel = {});

    // The vault sheet of a session window: the window's credential stores
    // and one of its features.
    static std::shared_ptr<VaultSheetFeature> makeVaultFeature();

private:
    platform::NetworkThread& network_;
};

}  // namespace viewer
