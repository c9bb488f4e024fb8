#include "platform/WindowActivation.h"

#include <spdlog/spdlog.h>

#include <mutex>

namespace platform {

namespace {

class UnavailableWindowActivation final : public WindowActivation {
public:
    void setActiveProcessObserver(ActiveProcessObserver) override {}
    bool raise(pid_t) override {
        if (!logged_) spdlog::warn("WindowActivation - Raising another program's window is unavailable on this desktop");
        logged_ = true;
        return false;
    }

private:
    bool logged_ = false;
};

std::mutex gMutex;
std::shared_ptr<WindowActivation> gShared;

}  // namespace

std::shared_ptr<WindowActivation> WindowActivation::unavailable() {
    return std::make_shared<UnavailableWindowActivation>();
}

std::shared_ptr<WindowActivation> WindowActivation::shared() {
    std::lock_guard lock(gMutex);
    if (!gShared) gShared = unavailable();
    return gShared;
}

void WindowActivation::install(std::shared_ptr<WindowActivation> activation) {
    std::lock_guard lock(gMutex);
    gShared = std::move(activation);
}

}  // namespace platform
