/*
 * Adds the video call to the session window's options menu and reports to the technician when a
 * call ends on its own. The relay is fetched anew on every use and may be absent, in which case
 * each action does nothing. Before a call starts, and when the session interface is built, the
 * relay's end observer is set so that its end notices are passed to `tell_` on the main queue.
 */
#include "viewer/videochatui/VideoChatSessionFeature.h"

#include <utility>

#include "platform/MainQueue.h"

namespace viewer {

VideoChatSessionFeature::VideoChatSessionFeature(RelayOfSession relay, TellTechnician tell)
    : relay_(std::move(relay)), tell_(std::move(tell)) {}

const char* VideoChatSessionFeature::noticeKey(VideoChatEnd end) {
    return end == VideoChatEnd::HelperNotStarted ? "video-chat.notice.helper-not-started"
                                                 : "video-chat.notice.helper-lost";
}

void VideoChatSessionFeature::sessionInterfaceBuilt(const SessionWindowContext& /*context*/) {
    // An empty relay function, or one returning null before the first connection, leaves nothing
    // to watch.
    if (const auto chat = relay_ ? relay_() : nullptr) watch(*chat);
}

std::vector<SessionMenuEntry> VideoChatSessionFeature::menuEntries() const {
    // Both lambdas capture `this`, so the entry must not be used after the feature is gone.
    return {{.identifier = kVideoChatMenuEntry,
             .onChoose = [this] { toggleCall(); },
             .isOn = [this] { return callRunning(); }}};
}

void VideoChatSessionFeature::toggleCall() const {
    const auto chat = relay_ ? relay_() : nullptr;
    if (!chat) return;
    if (chat->isRunning()) {
        chat->stop();
    } else {
        // The observer is set before `start`, so an end that comes while the call is still
        // starting is also reported.
        watch(*chat);
        chat->start();
    }
}

bool VideoChatSessionFeature::callRunning() const {
    const auto chat = relay_ ? relay_() : nullptr;
    return chat && chat->isRunning();
}

void VideoChatSessionFeature::watch(VideoChat& chat) const {
    if (!tell_) return;
    chat.setEndObserver([tell = tell_](VideoChatEnd end) {
        // A copy of `tell_` is carried into the posted step; when there is no current main queue,
        // the notice is dropped.
        if (const auto main = platform::MainQueue::current()) main->async([tell, end] { tell(end); });
    });
}

}  // namespace viewer
