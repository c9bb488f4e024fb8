#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One local screen as the grabber sees it: its number and name, its origin
// on the desktop and its size, in pixels.
struct LocalScreen {
    uint32_t number = 0;
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Pixels of a grabbed rectangle: width × height pixels of 4 bytes (red,
// green, blue, filler), rows contiguous, row 0 the top row.
struct GrabbedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Reads the pixels of the local screens: the technician's own screen while
// he shares it. Where the screen cannot be read (Wayland, no display) the
// grabber says it is unavailable, lists no screen and grabs nothing.
//
// Threads: one thread at a time.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;

    virtual bool isAvailable() const = 0;
    // The screens as they are now, in a stable order.
    virtual std::vector<LocalScreen> screens() = 0;
    // The rectangle (x, y, width, height) of the screen at `screenIndex`, in
    // its pixels from its top-left corner, cut to the screen. Nothing when
    // the screen is gone, the rectangle lies outside it or the display
    // refused.
    virtual std::optional<GrabbedImage> grab(size_t screenIndex, uint32_t x, uint32_t y, uint32_t width,
                                             uint32_t height) = 0;
};

// The X11 grabber when an X11 display can be opened, otherwise one that is
// unavailable.
std::unique_ptr<ScreenGrabber> makeScreenGrabber();

}  // namespace platform
