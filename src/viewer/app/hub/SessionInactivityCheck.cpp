#include "viewer/app/hub/SessionInactivityCheck.h"

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"

namespace viewer {

SessionInactivityCheck::SessionInactivityCheck(std::function<int32_t()> timeout) : timeout_(std::move(timeout)) {}

void SessionInactivityCheck::start(std::function<void()> due) {
    if (timeout_() < 1) {
        stop();
        return;
    }
    // Started from the connection's queues too, which may still run while
    // the program ends and the main queue is gone.
    const auto main = platform::MainQueue::current();
    if (!main) return;
    noxa::log::info("Viewer::StartSessionInactivityCheckTimer - Started inactivity timer...");
    // Replaced under the lock, so that two starts from different threads
    // leave one pending check.
    timer_.update([&main, &due](platform::Timer& timer) {
        timer.cancel();
        timer = main->after(kInterval, std::move(due));
    });
}

void SessionInactivityCheck::stop() {
    timer_.update([](platform::Timer& timer) {
        timer.cancel();
        timer = {};
    });
}

int64_t SessionInactivityCheck::idleSeconds() const {
    const auto last = lastActivity_.get();
    if (!last) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(platform::Clock::shared()->now() - *last).count();
}

}  // namespace viewer
