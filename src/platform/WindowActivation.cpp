/*
 * Supplies the process-wide WindowActivation: install sets it, and shared returns it, falling back
 * to a fresh do-nothing implementation when none was installed. The fallback ignores the observer
 * and refuses every raise, warning once per instance.
 */
#include "platform/WindowActivation.h"

#include <spdlog/spdlog.h>

#include <mutex>

namespace platform {

namespace {

class UnavailableWindowActivation final : public WindowActivation {
public:
    void setActiveProcessObserver(ActiveProcessObserver) override {}
    bool raise(pid_t) override {
        // The warning is printed only on an instance's first raise; later calls return false
        // silently.
        if (!logged_) spdlog::warn("WindowActivation - Raising another program's window is unavailable on this desktop");
        logged_ = true;
        return false;
    }

private:
    bool logged_ = false;
};

std::mutex gActivationMutex;
std::shared_ptr<WindowActivation> gSharedActivation;

}  // namespace

std::shared_ptr<WindowActivation> WindowActivation::unavailable() {
    return std::make_shared<UnavailableWindowActivation>();
}

std::shared_ptr<WindowActivation> WindowActivation::shared() {
    std::lock_guard lock(gActivationMutex);
    // Installing a null pointer is undone here: the next shared() creates a new unavailable
    // instance.
    if (!gSharedActivation) gSharedActivation = unavailable();
    return gSharedActivation;
}

void WindowActivation::install(std::shared_ptr<WindowActivation> activation) {
    std::lock_guard lock(gActivationMutex);
    gSharedActivation = std::move(activation);
}

}  // namespace platform
