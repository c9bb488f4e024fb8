#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/screen/FrameRect.h"

namespace viewer {

// One drawn frame of the remote image: width × height pixels of 4 bytes
// (red, green, blue, alpha), rows contiguous, row 0 the top row. A copy
// taken under the frame buffer's lock; nobody changes it once handed over.
struct ScreenFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    noxa::Bytes pixels;
    // Where it differs from the frame handed over before it, so that a view
    // repaints only there; empty: anywhere.
    std::vector<FrameRect> changed;
};

// Whose recording the draw loop starts: the session's request ID and key and
// the launch flavour (which picks the recording folder).
struct RecordingOwner {
    std::string requestId;
    std::string requestKey;
    int64_t sessionType = -1;
};

// What the image flow asks of the session window and the models beside it.
// Every call comes on the main queue, except the questions
// (`IsScreenSharingActive`, `mainScreenSize`, `needsDefaultMonitors`),
// which come from the image queue. Empty defaults: a window that has no use for a call leaves it.
class ImageFlowWindow {
public:
    virtual ~ImageFlowWindow() = default;

    // Whether the technician shares the own screen.
    virtual bool IsScreenSharingActive() { return false; }
    // The remote side asks for the shared picture in this format and size.
    virtual void setShareScreenImageFormatAndSize(uint8_t, uint32_t, uint32_t) {}
    // The remote side stopped viewing the shared screen.
    virtual void StopShareScreen() {}
    // The visible size of the local main screen, in whole points.
    virtual std::pair<uint32_t, uint32_t> mainScreenSize() { return {0, 0}; }
    // Shows (true) or hides (false) the capture-lost warning.
    virtual void HandleCaptureStatus(bool) {}
    // The image size changed: reset the window's image and the view's size.
    virtual void HandleImageReset(uint32_t, uint32_t, uint32_t, uint32_t) {}
    // A frame to show.
    virtual void HandleImageDraw(std::shared_ptr<const ScreenFrame>) {}
    virtual void HandleAdjustRemoteDesktopImageSize() {}
    // Shows or hides the remote cursor as the window's setting says.
    virtual void HandleShowRemoteCursor() {}
    // The remote monitors model: whether it still lacks monitor
    // information, and the default list to use until the agent sends one.
    virtual bool needsDefaultMonitors() { return false; }
    virtual void ProcessMonitorsXML(const std::string&) {}
    // Session recording: whether the viewer may record now (asked on the
    // main queue and from the "draw" and "flv_recorder" queues), switching
    // recording off when a recording cannot start, and whose it is.
    virtual bool canRecord() { return false; }
    virtual void toggleRecord() {}
    virtual RecordingOwner recordingOwner() { return {}; }
};

}  // namespace viewer
