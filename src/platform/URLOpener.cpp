/*
 * Keeps one process-wide opener function under a lock. open takes a copy of it and then calls that
 * copy. RecordingURLOpener installs a closure over a shared State in its constructor, and clears
 * the opener in its destructor.
 */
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

bool URLOpener::open(const std::string& url, NotOpened notOpened) {
    const auto opener = installedOpener().get();
    if (!opener) {
        if (notOpened) notOpened();
        return false;
    }
    opener(url, std::move(notOpened));
    return true;
}

RecordingURLOpener::RecordingURLOpener() {
    // The closure holds the state by shared pointer, so a copy taken by open stays usable after
    // the recorder is destroyed.
    URLOpener::install([state = state_](const std::string& url, URLOpener::NotOpened notOpened) {
        bool refuse = false;
        {
            std::lock_guard lock(state->mutex);
            refuse = state->refuse;
            (refuse ? state->refused : state->opened).push_back(url);
        }
        if (refuse && notOpened) notOpened();
    });
}

RecordingURLOpener::~RecordingURLOpener() { URLOpener::install(nullptr); }

void RecordingURLOpener::refuseAll(bool refuse) {
    std::lock_guard lock(state_->mutex);
    state_->refuse = refuse;
}

std::vector<std::string> RecordingURLOpener::opened() const {
    std::lock_guard lock(state_->mutex);
    return state_->opened;
}

std::vector<std::string> RecordingURLOpener::refused() const {
    std::lock_guard lock(state_->mutex);
    return state_->refused;
}

}  // namespace platform
