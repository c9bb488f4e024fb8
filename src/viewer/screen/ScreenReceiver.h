#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "noxautils/Bytes.h"
#include "viewer/screen/SessionRecorder.h"

namespace viewer {

// What the session hands to the remote-screen subsystem (the screen decoder
// and the shared-screen side) and asks of its draw loop. The subsystem
// creates one per connection; `ScreenSession` passes its packets on.
class ScreenReceiver {
public:
    virtual ~ScreenReceiver() = default;

    // Image packets (1): image-format records or image blocks; on "rd".
    virtual void ProcessImagePacket(uint32_t type, noxa::ByteView data) = 0;
    // Control records (2) of the remote user driving the technician's shared
    // screen; on "rd_sharing".
    virtual void ProcessControlPacket(uint32_t type, noxa::ByteView data) = 0;
    // Packet 93: the agent stops the sharing of the technician's screen; on
    // "rd", after the session has cleared `timeToDie` and set `firstBlock`.
    virtual void ProcessSharingScreenPacket(uint32_t type, noxa::ByteView data) = 0;
    // Packet 94: the capture status text; on "rd".
    virtual void ProcessCaptureStatusPacket(uint32_t type, noxa::ByteView data) = 0;
    // An image-cache reply (0x20000002), on the receiving thread; dropped
    // while there is no image decoder.
    virtual void processCacheFlushResponse(noxa::ByteView data) = 0;
    // Destroys the block cache; at the end of the connection.
    virtual void disposeCache() = 0;

    // The draw loop's CPU controller and the draw loop itself, for the
    // remote-desktop pause and resume.
    virtual void startCpuControllerTimer() = 0;
    virtual void stopCpuControllerTimer() = 0;
    virtual void resumeDrawThread() = 0;
    // The draw loop stops at its next tick (the remote desktop is suspended
    // or the connection's data are let go of).
    virtual void stopDrawThread() {}
    // Where a recording that the draw loop starts is handed, so that the
    // session's stop paths reach it; set once by the screen session.
    virtual void setRecorderSink(std::function<void(std::shared_ptr<SessionRecorder>)>) {}
};

}  // namespace viewer
