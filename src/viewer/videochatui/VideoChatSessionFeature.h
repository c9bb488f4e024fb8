#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "viewer/app/sessionwindow/SessionWindowFeature.h"

namespace viewer {

class VideoChat;

// The video call in the session window: the session-options video item
// asks the agent for a call, or ends the running one, through the relay of
// the current connection; the item reads "end video" while a call runs.
//
// Threads: main thread only, as every session-window feature.
class VideoChatSessionFeature final : public SessionWindowFeature {
public:
    // The relay of the current connection; none before the first.
    using RelayOfSession = std::function<std::shared_ptr<VideoChat>()>;

    explicit VideoChatSessionFeature(RelayOfSession relay);

    std::vector<SessionMenuEntry> menuEntries() const override;

    // The item's choice: starts a call, or ends the running one.
    void toggleCall() const;
    bool callRunning() const;

private:
    const RelayOfSession relay_;
};

}  // namespace viewer
