/*
 * Carries out three of the session popover's operations: disconnect, full screen and a fresh
 * screen image. Every other operation is logged as not available. Full screen needs only the
 * switchFullScreen callback. Disconnect and refresh need the weakly held controller to still be
 * alive.
 */
#include "viewer/app/PopoverActionHost.h"

#include "noxautils/log/Log.h"
#include "viewer/app/ViewerController.h"
#include "viewer/connection/VuConnection.h"

namespace viewer {

namespace {

constexpr std::string_view kDisconnect = "disconnectSession";

}  // namespace

bool PopoverActionHost::carriesOut(std::string_view operation) {
    return operation == kDisconnect || operation == popover::kFullScreenOperation ||
           operation == popover::kRefreshImageOperation;
}

void PopoverActionHost::popoverOperation(std::string_view operation, std::string_view argument) {
    if (!carriesOut(operation)) {
        notAvailableYet(operation, argument);
        return;
    }
    if (operation == popover::kFullScreenOperation) {
        if (switchFullScreen) switchFullScreen();
        return;
    }
    const auto controller = controller_.lock();
    if (!controller) return;
    if (operation == kDisconnect) {
        controller->disconnectSession();
        return;
    }
    // A new full picture in the format the screen runs in; no format
    // change, so no event.
    const auto connection = controller->getVuConn();
    const auto format = controller->screenImageFormat();
    // Refresh needs both a live connection and a known screen format; if either is missing,
    // nothing is sent.
    if (connection && format) connection->requestNewImageFormat(*format, {});
}

void PopoverActionHost::notAvailableYet(std::string_view operation, std::string_view argument) {
    // The space is added only when there is an argument, so an operation without one logs with no
    // trailing space.
    noxa::log::info("PopoverActionHost - {}{}{} is not available yet", operation, argument.empty() ? "" : " ",
                    argument);
}

}  // namespace viewer
