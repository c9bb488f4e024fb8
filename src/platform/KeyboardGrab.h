#pragma once

namespace platform {

// Takes every key of the local display for one window, so that system
// shortcuts reach the remote computer instead of the local desktop.
// Implementations: X11 (platform/qt/X11KeyboardGrab.h); where the display
// cannot be grabbed (Wayland, no display) `grab` fails.
//
// Threads: the main thread.
class KeyboardGrab {
public:
    virtual ~KeyboardGrab() = default;
    // True when the keys are now ours.
    virtual bool grab() = 0;
    // Gives the keys back; nothing when not grabbed.
    virtual void release() = 0;
};

}  // namespace platform
