#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "platform/Clock.h"
#include "platform/ScreenGrabber.h"
#include "platform/SerialQueue.h"
#include "platform/Timer.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/screen/MonitorsModel.h"

namespace viewer {

// Grabs a band of a local screen as 15-bit words (bits 14-10 red, 9-5
// green, 4-0 blue), rows from the bottom up, scaled from the screen's
// pixels to the capture size.
class ScreenCap {
public:
    // The rectangle (x, y, width, height) of an image of `captureWidth` ×
    // `captureHeight` laid over the whole screen (y from the top): width ×
    // height words. Nothing when the screen gave no pixels.
    static std::optional<std::vector<uint16_t>> grabRect(platform::ScreenGrabber& grabber, size_t screenIndex,
                                                         const platform::LocalScreen& screen, uint32_t x, uint32_t y,
                                                         uint32_t width, uint32_t height, uint32_t captureWidth,
                                                         uint32_t captureHeight);
    // Pixels of 4 bytes (red, green, blue, filler) to 15-bit words, each
    // channel cut to its top 5 bits.
    static std::vector<uint16_t> ConvertRGBXToRGB15(const uint8_t* pixels, uint32_t width, uint32_t height);
    // Reverses the order of `rowCount` rows of `rowLength` elements.
    static void FlipRows(std::span<uint16_t> buffer, size_t rowLength, size_t rowCount);
};

// The technician shows one of his own screens to the remote user: the
// screen goes out in eight horizontal bands, one image packet (session
// packet 1) a band, complete after a reset and as deltas against the last
// capture otherwise. The next band is captured when the previous packet has
// been written (the session calls `scheduleImageNextCapture`), or at once
// when a band had nothing to send. Packet 92 starts the sharing, packet 93
// ends it.
//
// Threads: capture passes run one at a time on the queue "share_screen";
// start, stop, the screen choice and the agent's requests come from the
// main thread or the image queue. The capture state is owned by the pass
// queue; what the other threads set (the requested format and size, the
// chosen screen) is guarded by `mutex_` and taken by the next pass; flags
// are atomic.
class ShareScreen : public std::enable_shared_from_this<ShareScreen> {
public:
    static constexpr uint32_t kImagePacket = 1;
    static constexpr uint32_t kStartSharingPacket = 92;
    static constexpr uint32_t kStopSharingPacket = 93;
    // The pass's pause before it grabs, the wait for a running pass and the
    // wait while the computer shows no screen.
    static constexpr platform::Duration kPassDelay = std::chrono::milliseconds(20);
    static constexpr platform::Duration kBusyDelay = std::chrono::milliseconds(100);
    static constexpr platform::Duration kNoScreenDelay = std::chrono::milliseconds(500);
    // The largest capture the agent may ask for: each side at most the
    // largest image side the decoder takes, and at most this many pixels in
    // all (the reference capture keeps two bytes a pixel). A larger request
    // captures at the screen's own size.
    static constexpr uint64_t kMaxCapturePixels = uint64_t(8192) * 8192;

    static std::shared_ptr<ShareScreen> create(std::shared_ptr<platform::ScreenGrabber> grabber,
                                               std::shared_ptr<platform::Clock> clock = nullptr);
    ~ShareScreen();

    // Reads the local screens.
    void Initialize();
    void setVuConnection(std::weak_ptr<PacketSender> connection);
    // Rebuilds the local screen records, one per screen of the grabber.
    void refreshMonitors();
    // Chooses the screen at `index`; false, and nothing changes, when there
    // is none.
    bool GetMonitorInforByIndex(uint32_t index);

    static std::string BuildStartScreenXMLString(const Monitor& screen, const std::string& techName, bool keyboard,
                                                 bool mouse);
    // Sends packet 92 for `screen`; the sequence numbers of the image
    // packets start at 1 with the first sharing and go on across later
    // ones. Sharing is active from here on.
    bool StartShareScreen(const Monitor& screen, const std::string& techName, bool keyboard, bool mouse);
    // Ends the sharing: no pass starts or sends any more; packet 93 when
    // the agent is to be told.
    bool StopShareScreen(bool notifyAgent);
    bool isSharing() const { return sharing_; }

    // One capture pass, on the calling thread (the pass queue runs it).
    void GrabAndSendImageDataThread();
    // Starts the next pass for the screen at `screenIndex`: at once, or
    // after `kBusyDelay` while a pass is running or waiting.
    void scheduleImageNextCapture(uint32_t screenIndex);
    void scheduleImageNextCapture();

    // The agent asks for the shared picture in `format` at `width` ×
    // `height` (0: the screen's own size); the next pass starts over with
    // complete bands.
    void setImageFormatAndSize(uint8_t format, uint32_t width, uint32_t height);

    MonitorList screensInformation() const;
    uint32_t SelectedScreenIndex() const { return SelectedScreenIndex_; }
    bool canControl() const { return canControl_; }
    void setCanControl(bool control) { canControl_ = control; }
    uint32_t imgSequenceNumber() const;
    bool isGrabberAvailable() const { return grabber_->isAvailable(); }

private:
    ShareScreen(std::shared_ptr<platform::ScreenGrabber> grabber, std::shared_ptr<platform::Clock> clock);

    // Posts a pass to the queue after `delay`, the running flag already
    // claimed by the caller.
    void postPass(platform::Duration delay);
    // The pass's work; false when it ended without handing a packet over
    // and the next pass is to follow after `retry`.
    bool capturePass(platform::Duration& retry);
    void send(uint32_t type, noxa::Bytes data);

    const std::shared_ptr<platform::ScreenGrabber> grabber_;
    platform::SerialQueue queue_;

    // Set from any thread.
    mutable std::mutex mutex_;  // guards the fields up to the next comment
    std::weak_ptr<PacketSender> VuConn;
    std::shared_ptr<Monitor> currentScreenInformation;
    MonitorList screensInformation_;
    uint32_t newSendImgFormat = 0;
    uint32_t captureImgWidth = 0;
    uint32_t captureImgHeight = 0;
    bool changedImageFormat = false;
    uint32_t imgSequenceNumber_ = 0;
    platform::Timer imgCaptureTimer;

    std::atomic<bool> sharing_{false};
    std::atomic<bool> capturingTreadRunning{false};
    std::atomic<uint32_t> SelectedScreenIndex_{0};
    std::atomic<bool> canControl_{false};

    // The pass queue's own.
    bool isFirstImage = false;
    uint32_t capBlockSeqNum = 0;
    uint32_t sendImgFormat = 0;
    int32_t currentMonitorWidth = 0;
    int32_t currentMonitorHeight = 0;
    bool errorActiveDisplaysShowed = false;
    std::vector<uint16_t> lastCapturedImage;
    uint32_t referenceWidth_ = 0;
    uint32_t referenceHeight_ = 0;
};

}  // namespace viewer
