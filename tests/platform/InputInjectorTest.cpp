/*
 * With DISPLAY pointing where no X server listens, makeInputInjector still returns an injector,
 * which reports itself unavailable and takes key, mouse and wheel posts without failing.
 */
#include "platform/InputInjector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Points DISPLAY somewhere for the test's length.
class ScopedDisplay {
public:
    explicit ScopedDisplay(const char* display) {
        // The old value is kept so the destructor can restore it, or unset DISPLAY if there was
        // none.
        if (const char* old = std::getenv("DISPLAY")) previous_ = old;
        setenv("DISPLAY", display, 1);
    }
    ~ScopedDisplay() {
        if (previous_) {
            setenv("DISPLAY", previous_->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }

private:
    std::optional<std::string> previous_;
};

TEST(InputInjectorTest, WithoutAnX11DisplayInjectionIsUnavailableAndPostsNothing) {
    ScopedDisplay display(":4711");  // no server listens there
    const auto injector = platform::makeInputInjector();
    ASSERT_NE(injector, nullptr);
    EXPECT_FALSE(injector->isAvailable());
    injector->postKey(38, true);
    injector->postMouse(10, 10, true, false, false);
    injector->postWheel(32);
}

}  // namespace
