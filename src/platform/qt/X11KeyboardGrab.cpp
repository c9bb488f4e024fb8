#include "platform/qt/X11KeyboardGrab.h"

#include <X11/Xlib.h>

#include "platform/qt/X11Display.h"

namespace platform {

bool X11KeyboardGrab::grab() {
    if (grabbed_) return true;
    Display* display = qtX11Display();
    if (!display || !window_ || !window_->isVisible()) return false;
    const auto window = static_cast<Window>(window_->window()->winId());
    grabbed_ = XGrabKeyboard(display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XFlush(display);
    return grabbed_;
}

void X11KeyboardGrab::release() {
    if (!grabbed_) return;
    grabbed_ = false;
    if (Display* display = qtX11Display()) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }
}

}  // namespace platform
