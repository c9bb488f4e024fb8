#pragma once

#include <memory>

#include "platform/WindowActivation.h"

namespace platform {

// Window activation on an X11 desktop, through the window manager's
// published state: the root window's _NET_ACTIVE_WINDOW names the active
// window and its _NET_WM_PID the process owning it; a _NET_ACTIVE_WINDOW
// request asks the window manager to activate another. A connection of its
// own to the display is watched on the main loop.
//
// Threads: main thread only.
class X11WindowActivation {
public:
    // The desktop's window activation: this one when the application runs
    // on X11, else none (the caller then uses `WindowActivation::unavailable`).
    static std::shared_ptr<WindowActivation> create();
};

}  // namespace platform
