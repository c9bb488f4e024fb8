#pragma once

#include "noxautils/Bytes.h"

namespace viewer {

class IPCServer;

// The party told about the messages the video-call helper sends over the
// link, called on the link's thread.
class IPCReceiver {
public:
    virtual ~IPCReceiver() = default;

    virtual void localVideoData(noxa::ByteView data) = 0;           // 4096
    virtual void localAudioData(noxa::ByteView data) = 0;           // 4097
    virtual void localBlankScreenRequested(noxa::ByteView data) = 0;  // 4098
    virtual void localInitialized() = 0;                            // 4101
    virtual void localClosing() = 0;                                // 4104
    virtual void localReinitCapture(noxa::ByteView data) = 0;       // 4105
    virtual void localDataReceived(noxa::ByteView data) = 0;        // 4112
    // The link `link` has ended (the helper quit, the pipe broke, or the
    // link was told to stop). Must not join or free the link's thread.
    virtual void localFinished(IPCServer& link) = 0;
};

}  // namespace viewer
