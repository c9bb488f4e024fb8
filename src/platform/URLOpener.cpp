#include "platform/URLOpener.h"

#include "platform/Locked.h"

namespace platform {

namespace {

Locked<URLOpener::Opener>& installedOpener() {
    static Locked<URLOpener::Opener> opener;
    return opener;
}

}  // namespace

void URLOpener::install(Opener opener) { installedOpener().set(std::move(opener)); }

bool URLOpener::open(const std::string& url) {
    const auto opener = installedOpener().get();
    if (!opener) return false;
    opener(url);
    return true;
}

RecordingURLOpener::RecordingURLOpener() {
    URLOpener::install([state = state_](const std::string& url) {
        std::lock_guard lock(state->mutex);
        state->opened.push_back(url);
    });
}

RecordingURLOpener::~RecordingURLOpener() { URLOpener::install(nullptr); }

std::vector<std::string> RecordingURLOpener::opened() const {
    std::lock_guard lock(state_->mutex);
    return state_->opened;
}

}  // namespace platform
