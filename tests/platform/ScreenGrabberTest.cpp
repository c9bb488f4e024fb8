#include "platform/ScreenGrabber.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/InputInjector.h"

namespace {

// Sets an environment variable (or removes it) for the test's length.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (previous_) {
            setenv(name_.c_str(), previous_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> previous_;
};

void expectUnavailable() {
    const auto grabber = platform::makeScreenGrabber();
    ASSERT_NE(grabber, nullptr);
    EXPECT_FALSE(grabber->isAvailable());
    EXPECT_TRUE(grabber->screens().empty());
    EXPECT_FALSE(grabber->grab(0, 0, 0, 16, 16).has_value());
    EXPECT_FALSE(platform::makeInputInjector()->isAvailable());
}

TEST(ScreenGrabberTest, WithoutAnX11DisplayCaptureAndInjectionAreUnavailable) {
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv session("XDG_SESSION_TYPE", nullptr);
    ScopedEnv display("DISPLAY", ":4711");  // no server listens there
    expectUnavailable();
}

TEST(ScreenGrabberTest, InAWaylandSessionCaptureAndInjectionAreUnavailable) {
    // Even where an X11 display opens (XWayland), it shows and takes input
    // for X11 programs only.
    {
        ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
        expectUnavailable();
    }
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv session("XDG_SESSION_TYPE", "wayland");
    expectUnavailable();
}

}  // namespace
