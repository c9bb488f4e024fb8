#pragma once

#include <memory>

#include "noxautils/Bytes.h"

namespace viewer {

// Whether a stream reads its next frame once a receiver has taken one.
enum class FrameFlow {
    ReadOn,
    // The receiver holds the stream: no frame is read until it asks its
    // source to resume.
    Hold,
};

// The stream a receiver's frames come from.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    // Ends a hold, from any thread: on the network thread the source lets
    // the receiver finish what it held back (`ProcessHeldPackets`), then
    // reads the next frame unless the receiver holds again.
    virtual void resumeFrames() = 0;
};

// Where a paired stream's frames go: the session connection.
class FrameReceiver {
public:
    virtual ~FrameReceiver() = default;

    // One whole frame, without its length prefix, on the network thread.
    // A receiver that must wait for slow work of its own before it can take
    // further frames returns `Hold` and later calls `source`'s
    // `resumeFrames`; the network thread stays free meanwhile, and the
    // peer's further bytes wait in the socket.
    virtual FrameFlow ProcessRawPacket(noxa::Bytes frame, std::weak_ptr<FrameSource> source) = 0;
    // On the network thread, after a hold ends.
    virtual FrameFlow ProcessHeldPackets() { return FrameFlow::ReadOn; }
};

}  // namespace viewer
