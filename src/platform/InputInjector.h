#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// Posts keyboard and mouse input to the local display as if the user had
// made it: the remote user's input while the technician shares his screen
// with control. Where input cannot be posted (Wayland, no display) the
// injector says it is unavailable and posts nothing.
//
// Threads: one thread at a time.
class InputInjector {
public:
    virtual ~InputInjector() = default;

    virtual bool isAvailable() const = 0;
    // A key by its X11 key code (evdev code + 8).
    virtual void postKey(uint32_t x11Keycode, bool pressed) = 0;
    // Moves the pointer to a point of the display (pixels) and sets the
    // three buttons there; a button whose state did not change is not
    // posted again.
    virtual void postMouse(int32_t x, int32_t y, bool left, bool right, bool middle) = 0;
    // One wheel step: up for a positive amount, down for a negative one.
    virtual void postWheel(int32_t amount) = 0;
};

// The X11 injector (XTest) when an X11 display can be opened, otherwise
// one that is unavailable.
std::unique_ptr<InputInjector> makeInputInjector();

}  // namespace platform
