#include "viewer/videochatui/VideoChatSessionFeature.h"

#include <utility>

#include "viewer/videochat/VideoChat.h"

namespace viewer {

VideoChatSessionFeature::VideoChatSessionFeature(RelayOfSession relay) : relay_(std::move(relay)) {}

std::vector<SessionMenuEntry> VideoChatSessionFeature::menuEntries() const {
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
        chat->start();
    }
}

bool VideoChatSessionFeature::callRunning() const {
    const auto chat = relay_ ? relay_() : nullptr;
    return chat && chat->isRunning();
}

}  // namespace viewer
