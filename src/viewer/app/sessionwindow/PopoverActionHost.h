#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "viewer/sessionmenu/VuPopoverRules.h"

namespace viewer {

class ViewerController;

// The session window's side of its toolbar popovers: the operations their
// entries name, carried out on the window controller, the session
// connection or the window itself; the others go to the file tab and the
// window's features. Operations that none of them carries out end
// in `notAvailableYet`, which only logs.
//
// It holds the controller weakly: the controller owns the window, which
// owns the popovers and this host.
//
// Threads: main thread only, like the popovers.
class PopoverActionHost final : public popover::ViewerTarget {
public:
    explicit PopoverActionHost(std::weak_ptr<ViewerController> controller) : controller_(std::move(controller)) {}

    // Whether this window carries the operation out.
    static bool carriesOut(std::string_view operation);

    // The window's full screen, switched and read.
    std::function<void()> switchFullScreen;
    std::function<bool()> isFullScreen;
    // The file tab's entries; false for an operation that is not one.
    std::function<bool(std::string_view operation)> fileTransferOperation;

    // The voice call: whether one runs, and whether the agent takes calls.
    bool voipCallIsRunning() const;
    bool supportsVoIP() const;

    // popover::ViewerTarget
    void popoverOperation(std::string_view operation, std::string_view argument) override;
    bool remoteDesktopFullScreen() const override { return isFullScreen && isFullScreen(); }

private:
    static void notAvailableYet(std::string_view operation, std::string_view argument);

    const std::weak_ptr<ViewerController> controller_;
};

}  // namespace viewer
