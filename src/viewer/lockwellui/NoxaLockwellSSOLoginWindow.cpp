/*
 * Wraps the single sign-on web page in a window of fixed size that is centred once, and adapts it
 * to the sign-in's web-window interface.
 */
#include "viewer/lockwellui/NoxaLockwellSSOLoginWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "viewer/lockwellui/LockwellSignInFeature.h"

namespace viewer {

QWidget* NoxaLockwellSSOLoginWindow::window() {
    QWidget* shown = WebWindow::window();
    // shaped_ keeps this to the first time a widget exists, so later calls leave the user's size
    // and position alone.
    if (shown && !shaped_) {
        shaped_ = true;
        shown->resize(kWidth, kHeight);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            shown->move(area.center() - QPoint(kWidth / 2, kHeight / 2));
        }
    }
    return shown;
}

void QtLockwellWebLoginWindow::open(const std::string& url, std::function<void()> onClosed) {
    onClosed_ = std::move(onClosed);
    // Each opening replaces the previous window; the delegate is weak, so the window never keeps
    // this object alive.
    window_ = std::make_shared<NoxaLockwellSSOLoginWindow>();
    window_->setDelegate(weak_from_this());
    window_->setBaseUrl(url);
    NoxaWindowManager::defaultManager().presentWindowController(window_);
}

void QtLockwellWebLoginWindow::close() {
    // A local copy keeps the window alive even if window_ is reset while it closes.
    if (const auto window = window_) {
        if (QWidget* shown = window->window()) shown->close();
    }
}

void QtLockwellWebLoginWindow::webWindowWillClose(noxa::WebWindow& /*window*/) {
    window_.reset();
    // window_ is reset and the callback moved out before it runs, so a callback that opens again
    // keeps its new state.
    if (auto closed = std::move(onClosed_)) closed();
}

void installLockwellWebLoginWindow() {
    setLockwellWebWindows([] { return std::make_shared<QtLockwellWebLoginWindow>(); });
}

}  // namespace viewer
