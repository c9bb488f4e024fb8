#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Locked.h"
#include "platform/SerialQueue.h"
#include "platform/Timer.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/recording/FLVRecorder.h"
#include "viewer/screen/FrameCopier.h"
#include "viewer/screen/ImageFlowWindow.h"
#include "viewer/screen/ImgDecode.h"
#include "viewer/screen/ProcessorUse.h"
#include "viewer/screen/ScreenReceiver.h"

namespace viewer {

class ServerSessionData;

// The session's side of the remote screen: it makes the screen decoder on
// the first image packet, hands it every image packet and the block
// cache's replies, answers what the decoder asks of the session (the time
// of the last image, block-cache support, sending the cache's flush
// request), tells the session window of new image sizes and the capture
// status, and runs the draw loop that hands the window a frame at an
// adaptive rate.
//
// Draw loop: the first accepted block starts it after 0.1 s; a tick then
// follows every 1 / `dynamicFPS` seconds, or every 0.25 s once no block
// came for 0.9 s. A tick copies on one draw worker only what the decoder
// wrote since the last frame and hands the frame to the window on the main
// queue; a tick with nothing written hands over nothing. A tick that finds the window not yet reset to
// the image size draws nothing and waits for the next one. The loop stops
// when told to; the next start begins a new loop and ends any older one.
//
// Recording: while the window allows it, the draw loop starts a recorder
// (one per recording, of the image size the window was last reset to) and a
// 1.0 s timer hands the recorder a copy of the frame buffer at each tick.
// The session's stop paths reach the recorder through the sink that the
// screen session sets; a recorder they finished is let go of here at the
// next frame, so that the next recording gets a new one.
//
// Frame-rate controller: every 0.125 s while it runs, the viewer's own
// processor use is sampled; over the mean of the last 8 samples, above 120 %
// lowers the rate by 1 (not below 10), below 110 % raises it by 1 (not
// above 30).
//
// Threads: image packets, packet 93 and the capture status on "rd", control
// records on "rd_sharing" (their sink under `controlMutex_`), cache
// replies on the receiving thread, timers and every call to the window on
// the main queue, frame copies on "draw", samples on
// "cpu_controller_queue", recorder frames on "flv_recorder". The decoder is made and let go of under
// `mutex_`; the controller's state under `controllerMutex_`; the recorder
// and its sink under `recorderMutex_`, its frame timer on the main queue; the flags and
// sizes shared between the queues are atomic.
class ImageFlow final : public ScreenReceiver,
                        public ImgDecodeDelegate,
                        public std::enable_shared_from_this<ImageFlow> {
public:
    static constexpr uint32_t kImagePacket = 1;
    static constexpr uint32_t kSharingScreenStopPacket = 93;
    static constexpr uint32_t kCacheFlushRequestPacket = 0x20000001;
    static constexpr uint32_t kFirstImageEvent = SessionEventCodes::FIRST_IMAGE_TIME;
    // An image packet of this size is a size and format record.
    static constexpr size_t kFormatRecordSize = 16;
    static constexpr uint32_t kScreenSizeMarker = 0xFFFFFFFF;

    static constexpr platform::Duration kFirstDrawDelay = std::chrono::milliseconds(100);
    static constexpr platform::Duration kIdleAfter = std::chrono::milliseconds(900);
    static constexpr platform::Duration kIdleDrawInterval = std::chrono::milliseconds(250);
    static constexpr platform::Duration kCpuControllerInterval = std::chrono::milliseconds(125);
    static constexpr int kInitialFPS = 15;
    static constexpr int kLowestFPS = 10;
    static constexpr int kHighestFPS = 30;
    static constexpr int kCpuSaveFPS = 4;
    static constexpr double kLowerAbovePercent = 120;
    static constexpr double kRaiseBelowPercent = 110;
    static constexpr size_t kCpuSamples = 8;
    static constexpr platform::Duration kRecorderFrameInterval = std::chrono::seconds(1);

    struct Peers {
        std::weak_ptr<ImageFlowWindow> window;
        // The processor-use source; /proc/self/stat when none is given.
        std::shared_ptr<ProcessorUse> processorUse;
        // When the first-image delay is measured from: the end of the login
        // (the connection's `firstImageDateTime`). While it answers none,
        // the flow's creation.
        std::function<std::optional<platform::WallTime>()> firstImageStart;
        // The session record that keeps the first-image delay.
        std::weak_ptr<ServerSessionData> session;
    };

    // `supportsBitmapCache` answers whether the agent announced block-cache
    // support at login.
    static std::shared_ptr<ImageFlow> create(std::weak_ptr<PacketSender> sender,
                                             std::function<bool()> supportsBitmapCache, Peers peers = {});
    ~ImageFlow() override;

    // The screen decoder; none before the first image packet.
    std::shared_ptr<ImgDecode> ImgDecoder() const;
    // The screen decoder, made when there is none; a new decoder's first
    // accepted block is the first picture.
    std::shared_ptr<ImgDecode> createImageDecoder();
    // When the decoder last accepted a block.
    std::optional<platform::SteadyTime> LastImageReceivedTime() const { return lastImageReceivedTime_.get(); }

    // ScreenReceiver
    void ProcessImagePacket(uint32_t type, noxa::ByteView data) override;
    void processCacheFlushResponse(noxa::ByteView data) override;
    void disposeCache() override;
    // Control records of the shared screen belong to the sharing side: they
    // go to the sink, on "rd_sharing"; without one they are dropped.
    void ProcessControlPacket(uint32_t type, noxa::ByteView data) override;
    void setControlRecordsSink(std::function<void(noxa::ByteView)> sink);
    void ProcessSharingScreenPacket(uint32_t type, noxa::ByteView data) override;
    void ProcessCaptureStatusPacket(uint32_t type, noxa::ByteView data) override;
    void startCpuControllerTimer() override;
    void stopCpuControllerTimer() override;
    void resumeDrawThread() override;
    void stopDrawThread() override;
    void setRecorderSink(std::function<void(std::shared_ptr<SessionRecorder>)> sink) override;

    // The running recording's recorder, or none.
    std::shared_ptr<FLVRecorder> flvRecorder() const;

    // CPU save mode: the controller runs from 4 frames a second up.
    void ActivateCPUSaveMode();
    void DisableCPUSaveMode();

    // ImgDecodeDelegate
    void UpdateLastImageTime() override;
    bool SupportsBitmapCache() override;
    void sendFlushPacket(noxa::Bytes data) override;

    // The monitor list to show while the agent has sent none: one monitor
    // of the decoder's screen size.
    static std::string defaultMonitorsXML(uint32_t width, uint32_t height);

    int dynamicFPS() const { return dynamicFPS_; }
    double cpuAverage() const;
    // The interval before the next frame.
    platform::Duration SleepTimer() const { return sleepTimer_.get(); }
    // The next image resets the window as a new image size would.
    void setShouldResetImage(bool reset) { shouldResetImage_ = reset; }
    uint32_t CurrentImgW() const { return currentImgW_; }
    uint32_t CurrentImgH() const { return currentImgH_; }
    uint8_t CurrentImgFormat() const { return currentImgFormat_; }
    uint32_t captureImgWidth() const { return captureImgWidth_; }
    uint32_t captureImgHeight() const { return captureImgHeight_; }
    // Controller ticks done (measured or not), for those who wait on them.
    uint64_t cpuControllerTicks() const { return cpuControllerTicks_; }
    // Draw ticks done (drawn or not), for those who wait on them.
    uint64_t drawTicks() const { return drawTicks_; }

private:
    ImageFlow(std::weak_ptr<PacketSender> sender, std::function<bool()> supportsBitmapCache, Peers peers);

    void processFormatRecord(noxa::ByteView data, const std::shared_ptr<ImageFlowWindow>& window);
    void afterImagePacket(const std::shared_ptr<ImgDecode>& decoder, bool accepted,
                          const std::shared_ptr<ImageFlowWindow>& window);
    // Milliseconds from the end of the login (or the flow's creation) to now.
    int64_t firstImageDelay() const;
    // Runs `task` with the window on the main queue, if both exist.
    void toWindow(std::function<void(ImageFlowWindow&)> task);

    void scheduleImageDrawTimer(uint64_t loop);
    void handleDrawImageTimer(uint64_t loop);
    void UpdateRDImage(uint64_t loop, const ImgDecode& decoder);
    // The next tick of `loop` after `SleepTimer`, without a frame.
    void rearmDrawTimer(uint64_t loop);

    // Starts or stops the recorder's frame timer as the window allows;
    // main queue.
    void manageRecorderTimer();
    // Makes the recorder when the window allows recording and there is
    // none; "draw".
    void startRecorderIfAllowed();
    void flvRecordTimerHandle();
    // One frame to the recorder; "flv_recorder".
    void AddNewFrameToVideo();

    void cpuControllerTick();
    void measureProcessorUse();
    void rearmCpuController();

    const std::weak_ptr<PacketSender> sender_;
    const std::function<bool()> supportsBitmapCache_;
    const std::weak_ptr<ImageFlowWindow> window_;
    const std::shared_ptr<ProcessorUse> processorUse_;
    const std::function<std::optional<platform::WallTime>()> firstImageStart_;
    const std::weak_ptr<ServerSessionData> session_;

    mutable std::mutex mutex_;  // guards imgDecoder_
    std::shared_ptr<ImgDecode> imgDecoder_;
    platform::Locked<std::optional<platform::SteadyTime>> lastImageReceivedTime_;
    const platform::SteadyTime createdAt_;

    // "rd"'s, read elsewhere.
    std::atomic<uint32_t> currentImgW_{0};
    std::atomic<uint32_t> currentImgH_{0};
    std::atomic<uint8_t> currentImgFormat_{6};
    std::atomic<uint32_t> captureImgWidth_{0};
    std::atomic<uint32_t> captureImgHeight_{0};
    std::atomic<bool> isFirstImage_{false};
    std::atomic<bool> firstBlock_{false};
    std::atomic<bool> shouldAdjustWindow_{true};
    std::atomic<bool> shouldResetImage_{false};

    // The draw loop. Each start numbers a new loop; a tick of an older loop
    // ends it, so one timer or one frame copy is under way at a time.
    std::atomic<bool> timeToDie_{false};
    std::atomic<uint64_t> drawLoop_{0};
    std::atomic<uint64_t> drawTicks_{0};
    FrameCopier frameCopier_;  // "draw"'s
    platform::Locked<platform::Duration> sleepTimer_{std::chrono::nanoseconds(std::chrono::seconds(1)) / kInitialFPS};

    // The frame-rate controller.
    std::atomic<int> dynamicFPS_{kInitialFPS};
    mutable std::mutex controllerMutex_;  // guards the two below and changes of dynamicFPS_
    bool cpuTimerControllerRunning = false;
    platform::Timer cpuControllerTimer;
    // The samples; "cpu_controller_queue"'s, the average read under
    // controllerMutex_.
    std::array<double, kCpuSamples> cpu_average_datapoints{};
    size_t cpu_average_point_n = 0;
    bool cpu_average_first_time_done = false;
    double cpu_average = 0;
    std::atomic<uint64_t> cpuControllerTicks_{0};

    // The recording.
    mutable std::mutex recorderMutex_;  // guards the two below
    std::shared_ptr<FLVRecorder> flvRecorder_;
    std::function<void(std::shared_ptr<SessionRecorder>)> recorderSink_;
    platform::Timer flvRecorderTimer;  // the main queue's

    // The sharing side's control records.
    mutable std::mutex controlMutex_;  // guards controlSink_
    std::function<void(noxa::ByteView)> controlSink_;

    // Declared last: destroyed first, so no queued work outlives the state.
    platform::SerialQueue drawQueue_{"draw"};
    platform::SerialQueue cpuQueue_{"cpu_controller_queue"};
    platform::SerialQueue recorderQueue_{"flv_recorder"};
};

}  // namespace viewer
