/*
 * Connects the sharing of one local screen to the remote agent. `start` checks that capture works
 * and picks the monitor, then gives the connection to the share and starts it. After that it
 * suspends the remote screen, gives the injector the monitor's rectangle and schedules the first
 * capture. While the active flag is set, each written image packet schedules the next capture, so
 * one capture follows each write. `stop` turns input off, then stops the share, then clears the
 * flag.
 */
#include "viewer/screen/ShareScreenSession.h"

#include "noxautils/log/Log.h"
#include "viewer/screen/IntegerText.h"

namespace viewer {

namespace log = noxa::log;

ShareScreenSession::ShareScreenSession(std::shared_ptr<ShareScreen> share, std::shared_ptr<ControlInjector> control,
                                       std::weak_ptr<PacketSender> connection,
                                       std::weak_ptr<ScreenSession> remoteScreen)
    : share_(std::move(share)),
      control_(std::move(control)),
      connection_(std::move(connection)),
      remoteScreen_(std::move(remoteScreen)) {}

ShareScreenSession::StartResult ShareScreenSession::start(uint32_t index, bool withControl,
                                                          const std::string& techName) {
    // This check comes first so that a display without a grabber answers CaptureUnavailable, not
    // Refused.
    if (!share_->isGrabberAvailable()) {
        log::warning("ShareScreenSession - the screens cannot be captured on this display (no X11 display, or a "
                     "Wayland session)");
        return StartResult::CaptureUnavailable;
    }
    if (!share_->GetMonitorInforByIndex(index)) return StartResult::Refused;
    const auto screens = share_->screensInformation();
    // The index is checked again against the list that was actually returned, so a shorter list is
    // never indexed past its end.
    if (index >= screens.size()) return StartResult::Refused;
    const Monitor& screen = *screens[index];
    share_->setVuConnection(connection_);
    if (!share_->StartShareScreen(screen, techName, withControl, withControl)) return StartResult::Refused;

    // The flag is set only after StartShareScreen succeeds, so a refused start leaves the remote
    // screen running and control unchanged.
    active_ = true;
    if (const auto remote = remoteScreen_.lock()) remote->suspendRD();
    // The injector receives the chosen monitor's offset and size.
    control_->setSharedScreen({integerOf(screen.OffsetX), integerOf(screen.OffsetY), integerOf(screen.Width),
                               integerOf(screen.Height)});
    share_->setCanControl(withControl);
    control_->setControlAllowed(withControl);
    // Only the first capture names the screen index; the ones from imagePacketWritten pass none.
    share_->scheduleImageNextCapture(index);
    return StartResult::Started;
}

void ShareScreenSession::stop(bool notifyAgent) {
    // Input stops acting here before the last band goes.
    control_->setControlAllowed(false);
    share_->setCanControl(false);
    share_->StopShareScreen(notifyAgent);
    active_ = false;
}

void ShareScreenSession::imagePacketWritten() {
    // Once `stop` clears the flag, a late write notice does not start another capture, so the
    // chain ends.
    if (active_) share_->scheduleImageNextCapture();
}

void ShareScreenSession::setImageFormatAndSize(uint8_t format, uint32_t width, uint32_t height) {
    share_->setImageFormatAndSize(format, width, height);
}

void ShareScreenSession::controlPacket(noxa::ByteView payload) {
    // Also while not sharing: the records are counted and dropped.
    control_->ProcessControlPacket(payload);
}

}  // namespace viewer
