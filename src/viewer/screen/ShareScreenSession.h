#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "noxautils/Bytes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/input/ControlInjector.h"
#include "viewer/screen/ScreenSession.h"
#include "viewer/screen/ShareScreen.h"

namespace viewer {

// What the session window does around the sharing of the technician's
// screen, without the window: it starts the sharing of a chosen screen (view
// only or with control), pauses the remote screen meanwhile, passes on the
// agent's requests and stop, chains the capture to the written packets, and
// lets the remote user's control records act only while sharing with
// control.
//
// Threads: start and stop on the main thread; the agent's requests from the
// image queue, control packets on "rd_sharing", write notices from the
// transport. The sharing flag is atomic; the rest is the parts' own.
class ShareScreenSession {
public:
    enum class StartResult {
        Started,
        // The screens cannot be read here (no X11 display, or Wayland).
        CaptureUnavailable,
        // No such screen, or the start packet could not be made.
        Refused,
    };

    ShareScreenSession(std::shared_ptr<ShareScreen> share, std::shared_ptr<ControlInjector> control,
                       std::weak_ptr<PacketSender> connection, std::weak_ptr<ScreenSession> remoteScreen = {});

    // Starts sharing local screen `index`. With control, the remote user's
    // keyboard and mouse act here once the sharing runs; whether they can is
    // `controlAvailable`.
    StartResult start(uint32_t index, bool withControl, const std::string& techName);
    // The technician ends the sharing (the agent is told), or the agent did
    // (packet 93: it is not told again).
    void stop(bool notifyAgent);
    bool isActive() const { return active_; }
    // Whether injected input reaches this display.
    bool controlAvailable() const { return control_->isAvailable(); }

    // An image packet has been written: capture the next band.
    void imagePacketWritten();
    // The agent's size and format request.
    void setImageFormatAndSize(uint8_t format, uint32_t width, uint32_t height);
    // The agent's control records (packet 2).
    void controlPacket(noxa::ByteView payload);

    const std::shared_ptr<ShareScreen>& share() const { return share_; }

private:
    const std::shared_ptr<ShareScreen> share_;
    const std::shared_ptr<ControlInjector> control_;
    const std::weak_ptr<PacketSender> connection_;
    const std::weak_ptr<ScreenSession> remoteScreen_;
    std::atomic<bool> active_{false};
};

}  // namespace viewer
