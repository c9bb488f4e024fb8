#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>

#include "platform/ScreenGrabber.h"
#include "platform/x11/X11Session.h"

namespace platform {

namespace {

class UnavailableGrabber : public ScreenGrabber {
public:
    bool isAvailable() const override { return false; }
    std::vector<LocalScreen> screens() override { return {}; }
    std::optional<GrabbedImage> grab(size_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return std::nullopt; }
};

// One channel of a pixel, scaled to 8 bits from wherever its mask puts it.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const unsigned shift = unsigned(std::countr_zero(mask));
    const unsigned bits = unsigned(std::popcount(mask));
    const unsigned long value = (pixel & mask) >> shift;
    if (bits >= 8) return uint8_t(value >> (bits - 8));
    return uint8_t(value << (8 - bits));
}

// Reads the root window of each X screen with XGetImage, on a display
// connection of its own. Each X screen is one local screen (with RandR
// outputs side by side, the whole desktop of that screen).
class X11ScreenGrabber : public ScreenGrabber {
public:
    explicit X11ScreenGrabber(Display* display) : display_(display) {}
    ~X11ScreenGrabber() override { XCloseDisplay(display_); }

    bool isAvailable() const override { return true; }

    std::vector<LocalScreen> screens() override {
        std::vector<LocalScreen> list;
        const int count = ScreenCount(display_);
        for (int i = 0; i < count; ++i) {
            LocalScreen screen;
            screen.number = uint32_t(i);
            screen.name = std::string(DisplayString(display_)) + " screen " + std::to_string(i);
            screen.width = uint32_t(DisplayWidth(display_, i));
            screen.height = uint32_t(DisplayHeight(display_, i));
            list.push_back(std::move(screen));
        }
        return list;
    }

    std::optional<GrabbedImage> grab(size_t screenIndex, uint32_t x, uint32_t y, uint32_t width,
                                     uint32_t height) override {
        if (screenIndex >= size_t(ScreenCount(display_))) return std::nullopt;
        const int screen = int(screenIndex);
        const uint32_t screenWidth = uint32_t(DisplayWidth(display_, screen));
        const uint32_t screenHeight = uint32_t(DisplayHeight(display_, screen));
        if (x >= screenWidth || y >= screenHeight) return std::nullopt;
        width = std::min(width, screenWidth - x);
        height = std::min(height, screenHeight - y);
        if (width == 0 || height == 0) return std::nullopt;

        XImage* image = XGetImage(display_, RootWindow(display_, screen), int(x), int(y), width, height, AllPlanes,
                                  ZPixmap);
        if (image == nullptr) return std::nullopt;
        GrabbedImage grabbed;
        grabbed.width = width;
        grabbed.height = height;
        grabbed.pixels.resize(size_t(width) * height * 4);
        uint8_t* out = grabbed.pixels.data();
        for (uint32_t row = 0; row < height; ++row) {
            for (uint32_t column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, int(column), int(row));
                out[0] = channel(pixel, image->red_mask);
                out[1] = channel(pixel, image->green_mask);
                out[2] = channel(pixel, image->blue_mask);
                out[3] = 0;
                out += 4;
            }
        }
        XDestroyImage(image);
        return grabbed;
    }

private:
    Display* display_;
};

}  // namespace

std::unique_ptr<ScreenGrabber> makeScreenGrabber() {
    if (x11::isWaylandSession()) return std::make_unique<UnavailableGrabber>();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::make_unique<UnavailableGrabber>();
    return std::make_unique<X11ScreenGrabber>(display);
}

}  // namespace platform
