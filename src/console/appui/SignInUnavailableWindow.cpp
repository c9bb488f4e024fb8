/*
 * Builds a plain top-level window with the console's caption and one centred line. Showing it
 * either minimizes it or brings it to the front. The sign-in blocks are only stored and handed
 * back.
 */
#include "console/appui/SignInUnavailableWindow.h"

#include <QLabel>
#include <QVBoxLayout>

#include "console/appui/NoxaMainWindowController.h"

namespace console {

SignInUnavailableWindow::SignInUnavailableWindow() : window_(std::make_unique<QWidget>(nullptr, Qt::Window)) {
    window_->setWindowTitle(QString::fromStdString(NoxaMainWindowController::windowCaption()));
    // Closing this window lets the application quit when no other window is open.
    window_->setAttribute(Qt::WA_QuitOnClose, true);
    auto* layout = new QVBoxLayout(window_.get());
    auto* line = new QLabel(QStringLiteral("sign-in not available yet"));
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    window_->resize(420, 240);
}

SignInUnavailableWindow::~SignInUnavailableWindow() = default;

void SignInUnavailableWindow::showWindow(bool miniaturized) {
    if (miniaturized) {
        window_->showMinimized();
    } else {
        window_->show();
        // Raised as well as shown, so it comes above windows already open.
        window_->raise();
    }
}

void SignInUnavailableWindow::closeWindow() { window_->close(); }

}  // namespace console
