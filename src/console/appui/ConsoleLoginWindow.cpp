/*
 * Wraps the kit's sign-in window controller, captioned like the main window, behind the sign-in
 * window interface.
 */
#include "console/appui/ConsoleLoginWindow.h"

#include "console/appui/NoxaMainWindowController.h"

namespace console {

ConsoleLoginWindow::ConsoleLoginWindow(NoxaSSOLoginPresenter::Services services)
    : controller_(NoxaMainWindowController::windowCaption(), std::move(services)) {}

// Each block is moved into the controller, leaving the by-value Blocks emptied.
void ConsoleLoginWindow::setBlocks(Blocks blocks) {
    controller_.setOnLogin(std::move(blocks.onLogin));
    controller_.setDoLogout(std::move(blocks.doLogout));
    controller_.setDoClose(std::move(blocks.doClose));
}

}  // namespace console
