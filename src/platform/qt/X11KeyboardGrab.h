#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/KeyboardGrab.h"

namespace platform {

// The keyboard grab of an X11 display for one top-level window: while it
// holds, every key of the display goes to that window. Fails where the
// application does not run on X11 (Wayland, the offscreen platform) or the
// window is not shown.
class X11KeyboardGrab : public KeyboardGrab {
public:
    explicit X11KeyboardGrab(QWidget* window) : window_(window) {}
    ~X11KeyboardGrab() override { release(); }

    bool grab() override;
    void release() override;

private:
    QPointer<QWidget> window_;
    bool grabbed_ = false;
};

}  // namespace platform
