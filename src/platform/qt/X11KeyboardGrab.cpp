#include "platform/qt/X11KeyboardGrab.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace platform {

namespace {

// The display of Qt's own X11 connection: a grab is reported to the
// connection that made it, so it has to be the one Qt reads events from.
Display* qtDisplay() {
    auto* app = qGuiApp;
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

}  // namespace

bool X11KeyboardGrab::grab() {
    if (grabbed_) return true;
    Display* display = qtDisplay();
    if (!display || !window_ || !window_->isVisible()) return false;
    const auto window = static_cast<Window>(window_->window()->winId());
    grabbed_ = XGrabKeyboard(display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XFlush(display);
    return grabbed_;
}

void X11KeyboardGrab::release() {
    if (!grabbed_) return;
    grabbed_ = false;
    if (Display* display = qtDisplay()) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }
}

}  // namespace platform
