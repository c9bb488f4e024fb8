#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/InputInjector.h"
#include "platform/x11/X11Session.h"

namespace platform {

namespace {

// X11 pointer buttons.
constexpr unsigned kLeftButton = 1;
constexpr unsigned kMiddleButton = 2;
constexpr unsigned kRightButton = 3;
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;
// X11 key codes run from 8 to 255.
constexpr uint32_t kFirstKeycode = 8;
constexpr uint32_t kLastKeycode = 255;

class UnavailableInjector : public InputInjector {
public:
    bool isAvailable() const override { return false; }
    void postKey(uint32_t, bool) override {}
    void postMouse(int32_t, int32_t, bool, bool, bool) override {}
    void postWheel(int32_t) override {}
};

// Posts through the XTest extension on a connection of its own.
class X11InputInjector : public InputInjector {
public:
    explicit X11InputInjector(Display* display) : display_(display) {}
    ~X11InputInjector() override {
        // Buttons still held are let go, so the local pointer is not left
        // pressed when sharing ends.
        postMouse(lastX_, lastY_, false, false, false);
        XCloseDisplay(display_);
    }

    bool isAvailable() const override { return true; }

    void postKey(uint32_t x11Keycode, bool pressed) override {
        if (x11Keycode < kFirstKeycode || x11Keycode > kLastKeycode) return;
        XTestFakeKeyEvent(display_, x11Keycode, pressed ? True : False, CurrentTime);
        XFlush(display_);
    }

    void postMouse(int32_t x, int32_t y, bool left, bool right, bool middle) override {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        lastX_ = x;
        lastY_ = y;
        setButton(kLeftButton, left, left_);
        setButton(kRightButton, right, right_);
        setButton(kMiddleButton, middle, middle_);
        XFlush(display_);
    }

    void postWheel(int32_t amount) override {
        if (amount == 0) return;
        const unsigned button = amount > 0 ? kWheelUp : kWheelDown;
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
        XFlush(display_);
    }

private:
    void setButton(unsigned button, bool pressed, bool& state) {
        if (pressed == state) return;
        state = pressed;
        XTestFakeButtonEvent(display_, button, pressed ? True : False, CurrentTime);
    }

    Display* display_;
    int32_t lastX_ = 0;
    int32_t lastY_ = 0;
    bool left_ = false;
    bool right_ = false;
    bool middle_ = false;
};

}  // namespace

std::unique_ptr<InputInjector> makeInputInjector() {
    if (x11::isWaylandSession()) return std::make_unique<UnavailableInjector>();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::make_unique<UnavailableInjector>();
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return std::make_unique<UnavailableInjector>();
    }
    return std::make_unique<X11InputInjector>(display);
}

}  // namespace platform
