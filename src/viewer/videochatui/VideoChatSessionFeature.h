#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "viewer/app/sessionwindow/SessionWindowFeature.h"
#include "viewer/videochat/VideoChat.h"

namespace viewer {

// The video call in the session window: the session-options video item
// asks the agent for a call, or ends the running one, through the relay of
// the current connection; the item reads "end video" while a call runs.
// When a call ends on the viewer's side without anyone closing it (the
// helper did not start, or its link was lost), the technician is told.
//
// Threads: main thread only, as every session-window feature; the relay's
// end notices are brought to the main queue.
class VideoChatSessionFeature final : public SessionWindowFeature {
public:
    // The relay of the current connection; none before the first.
    using RelayOfSession = std::function<std::shared_ptr<VideoChat>()>;
    // Shows the technician why the call ended; on the main thread.
    using TellTechnician = std::function<void(VideoChatEnd)>;

    explicit VideoChatSessionFeature(RelayOfSession relay, TellTechnician tell = nullptr);

    void sessionInterfaceBuilt(const SessionWindowContext& context) override;
    std::vector<SessionMenuEntry> menuEntries() const override;

    // The item's choice: starts a call, or ends the running one.
    void toggleCall() const;
    bool callRunning() const;

    // The language key of the notice for `end`.
    static const char* noticeKey(VideoChatEnd end);

private:
    // Has the relay's end notices reach `tell_`.
    void watch(VideoChat& chat) const;

    const RelayOfSession relay_;
    const TellTechnician tell_;
};

}  // namespace viewer
