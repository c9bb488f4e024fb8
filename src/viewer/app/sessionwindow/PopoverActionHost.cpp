/*
 * Routes popover operations by name. The six that `carriesOut` names go to the full-screen
 * callback or to the window controller. Any other name is offered first to the file-transfer
 * callback, then to the controller's window features, and is only logged when neither takes it.
 * The controller is locked afresh on each call.
 */
#include "viewer/app/sessionwindow/PopoverActionHost.h"

#include "noxautils/log/Log.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/connection/VuConnection.h"

namespace viewer {

namespace {

constexpr std::string_view kDisconnect = "disconnectSession";
constexpr std::string_view kPopoverWinStart = "WinStart";
constexpr std::string_view kPopoverWinCharm = "WinCharm";
constexpr std::string_view kPopoverWinAdvanced = "WinAdvanced";

}  // namespace

// Exact string comparisons against the six names this host handles.
bool PopoverActionHost::carriesOut(std::string_view operation) {
    return operation == kDisconnect || operation == popover::kFullScreenOperation ||
           operation == popover::kRefreshImageOperation || operation == kPopoverWinStart || operation == kPopoverWinCharm ||
           operation == kPopoverWinAdvanced;
}

void PopoverActionHost::popoverOperation(std::string_view operation, std::string_view argument) {
    // The first handler that returns true wins, so the file tab is asked before the window
    // features are.
    if (!carriesOut(operation)) {
        // The file-transfer menus' entries are the file tab's.
        if (fileTransferOperation && fileTransferOperation(operation)) return;
        const auto controller = controller_.lock();
        if (controller && controller->windowFeatures().popoverOperation(operation, argument)) return;
        notAvailableYet(operation, argument);
        return;
    }
    // Full screen is handled before the controller is locked, so it works even when the controller
    // is gone; with no callback set it does nothing.
    if (operation == popover::kFullScreenOperation) {
        if (switchFullScreen) switchFullScreen();
        return;
    }
    const auto controller = controller_.lock();
    // With no controller, this host's own operations are dropped without a log line.
    if (!controller) return;
    if (operation == kDisconnect) {
        controller->disconnectSession();
        return;
    }
    if (operation == kPopoverWinStart) {
        controller->WinStart();
        return;
    }
    if (operation == kPopoverWinCharm) {
        controller->WinCharm();
        return;
    }
    if (operation == kPopoverWinAdvanced) {
        controller->WinAdvanced();
        return;
    }
    // By elimination, only the refresh-image operation reaches this line.
    controller->requestNewImage();
}

bool PopoverActionHost::voipCallIsRunning() const {
    const auto controller = controller_.lock();
    // Reads whether the voice-call menu entry is on in the window features.
    return controller && controller->windowFeatures().menuEntryOn(kVoipCallMenuEntry);
}

bool PopoverActionHost::supportsVoIP() const {
    const auto controller = controller_.lock();
    return controller && controller->SupportsVoIP();
}

void PopoverActionHost::notAvailableYet(std::string_view operation, std::string_view argument) {
    // The separator is added only when there is an argument, so an operation with none logs just
    // its name.
    noxa::log::info("PopoverActionHost - {}{}{} is not available yet", operation, argument.empty() ? "" : " ",
                    argument);
}

}  // namespace viewer
