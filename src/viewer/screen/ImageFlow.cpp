/*
 * Takes the image-related packets of a session and turns them into work for the decoder, the
 * window and the recorder. ProcessImagePacket sizes and feeds the ImgDecode, and its first
 * accepted block starts the draw loop. That loop ticks on drawQueue_ and re-arms itself through
 * the main queue, handing frames from the FrameCopier to the window. The draw ticks also start and
 * stop the recorder timer, whose frames are encoded on recorderQueue_, and a separate timer
 * samples processor use on cpuQueue_ to raise or lower the draw rate. Window calls are always
 * posted to the main queue.
 */
#include "viewer/screen/ImageFlow.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <string_view>

#include "noxautils/ByteOrder.h"
#include "noxautils/dates/DateFormatter.h"
#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Steady time, for intervals; the wall clock is used only with a start time given from outside.
platform::SteadyTime now() { return platform::Clock::shared()->now(); }

// The recorder as the session's stop paths see it.
class RecorderHandle final : public SessionRecorder {
public:
    explicit RecorderHandle(std::shared_ptr<FLVRecorder> recorder) : recorder_(std::move(recorder)) {}
    void setTimeToDie(bool stop) override { recorder_->setTimeToDie(stop); }
    void releaseVideoComponents() override { recorder_->releaseVideoComponents(); }

private:
    const std::shared_ptr<FLVRecorder> recorder_;
};

}  // namespace

// The constructor is private so that every ImageFlow is owned by a shared_ptr, which the
// weak_from_this captures of its timers and queues need.
std::shared_ptr<ImageFlow> ImageFlow::create(std::weak_ptr<PacketSender> sender,
                                             std::function<bool()> supportsBitmapCache, Peers peers) {
    return std::shared_ptr<ImageFlow>(
        new ImageFlow(std::move(sender), std::move(supportsBitmapCache), std::move(peers)));
}

ImageFlow::ImageFlow(std::weak_ptr<PacketSender> sender, std::function<bool()> supportsBitmapCache, Peers peers)
    : sender_(std::move(sender)),
      supportsBitmapCache_(std::move(supportsBitmapCache)),
      window_(std::move(peers.window)),
      processorUse_(peers.processorUse ? std::move(peers.processorUse) : std::make_shared<ProcStatProcessorUse>()),
      firstImageStart_(std::move(peers.firstImageStart)),
      session_(std::move(peers.session)),
      createdAt_(now()) {}

ImageFlow::~ImageFlow() {
    flvRecorderTimer.cancel();
    std::lock_guard lock(controllerMutex_);
    cpuControllerTimer.cancel();
}

std::shared_ptr<ImgDecode> ImageFlow::ImgDecoder() const {
    std::lock_guard lock(mutex_);
    return imgDecoder_;
}

std::shared_ptr<ImgDecode> ImageFlow::createImageDecoder() {
    std::lock_guard lock(mutex_);
    // Made on the first packet and kept. Making it marks the next accepted block as the first
    // image again.
    if (!imgDecoder_) {
        imgDecoder_ = std::make_shared<ImgDecode>(weak_from_this());
        isFirstImage_ = true;
        firstBlock_ = true;
    }
    return imgDecoder_;
}

// Posts the task to the main queue and locks the window only when it runs, so a window closed in
// between is skipped. Without a main queue or window, the task is dropped.
void ImageFlow::toWindow(std::function<void(ImageFlowWindow&)> task) {
    const auto queue = platform::MainQueue::current();
    if (!queue || window_.expired()) return;
    queue->async([window = window_, task = std::move(task)] {
        if (const auto held = window.lock()) task(*held);
    });
}

void ImageFlow::ProcessImagePacket(uint32_t type, noxa::ByteView data) {
    if (type != kImagePacket) return;
    const auto window = window_.lock();
    // A packet of exactly the record size is read as a format record first, then still goes to the
    // decoder like any other.
    if (data.size() == kFormatRecordSize) processFormatRecord(data, window);
    const auto decoder = createImageDecoder();
    // A size record is refused here as too small; it has done its work.
    const bool accepted = decoder->DecodeImagePacket(data);
    afterImagePacket(decoder, accepted, window);
}

void ImageFlow::processFormatRecord(noxa::ByteView data, const std::shared_ptr<ImageFlowWindow>& window) {
    // Width and height are little-endian u32 at bytes 0 and 4, the format is byte 8.
    uint32_t width = noxa::loadLE32(data.data());
    uint32_t height = noxa::loadLE32(data.data() + 4);
    const uint8_t format = data[8];
    // While the screen is shared, the record only informs the window: the capture size and the
    // decoder stay as they are.
    if (window && window->IsScreenSharingActive()) {
        toWindow([=](ImageFlowWindow& w) { w.setShareScreenImageFormatAndSize(format, width, height); });
        log::info("Sharing Image format set to {}", format);
        return;
    }
    // Either dimension being the marker takes the window's main screen size, or 0 × 0 without a
    // window.
    if (width == kScreenSizeMarker || height == kScreenSizeMarker) {
        const auto screen = window ? window->mainScreenSize() : std::pair<uint32_t, uint32_t>{0, 0};
        width = screen.first;
        height = screen.second;
    }
    captureImgWidth_ = width;
    captureImgHeight_ = height;
    // Through the decoder's own sizing, so that the buffer and the size the
    // decoder remembers agree: the next block of another size makes a new
    // buffer instead of drawing into this one.
    try {
        // An exception from sizing is logged, and the packet still goes on to the decoder
        // afterwards.
        createImageDecoder()->SetImageDim(width, height);
    } catch (const std::exception& e) {
        log::error("Exception processing ProcessImagePacket - {}", e.what());
    }
}

void ImageFlow::afterImagePacket(const std::shared_ptr<ImgDecode>& decoder, bool accepted,
                                 const std::shared_ptr<ImageFlowWindow>& window) {
    const uint32_t width = decoder->ImgWidth();
    const uint32_t height = decoder->ImgHeight();
    if (window && window->needsDefaultMonitors()) {
        toWindow([text = defaultMonitorsXML(decoder->ScreenWidth(), decoder->ScreenHeight())](ImageFlowWindow& w) {
            w.ProcessMonitorsXML(text);
        });
    }
    // A size request asks for the next image to count as a new size, even
    // when it keeps the old one.
    const bool reset = shouldResetImage_.exchange(false);
    if (width != currentImgW_ || height != currentImgH_ || reset) {
        log::info("[VuConnection :: ProcessImagePacket] - Current width and height changed to: {} and {}", width,
                  height);
        const uint32_t screenWidth = decoder->ScreenWidth();
        const uint32_t screenHeight = decoder->ScreenHeight();
        toWindow([=](ImageFlowWindow& w) { w.HandleImageReset(width, height, screenWidth, screenHeight); });
        currentImgW_ = width;
        // Stored before the window has applied the reset, which runs later on the main queue.
        // shouldAdjustWindow_ makes the next draw tick post the adjustment even without a new
        // frame.
        currentImgH_ = height;
        isFirstImage_ = false;
        shouldAdjustWindow_ = true;
    }
    const bool sharing = window && window->IsScreenSharingActive();
    // While sharing, the decoder's format does not replace the remembered one.
    if (decoder->ImgFormat() != currentImgFormat_ && !sharing) currentImgFormat_ = decoder->ImgFormat();
    // Runs once per decoder or sharing stop: firstBlock_ is cleared below and set again only by
    // createImageDecoder or ProcessSharingScreenPacket.
    if (accepted && firstBlock_) {
        timeToDie_ = false;
        const int64_t delay = firstImageDelay();
        if (const auto session = session_.lock()) session->FirstImageTime = static_cast<double>(delay);
        if (const auto sender = sender_.lock()) sender->addSessionEvent(kFirstImageEvent, "", delay);
        resumeDrawThread();
        toWindow([](ImageFlowWindow& w) { w.HandleShowRemoteCursor(); });
        firstBlock_ = false;
    }
}

int64_t ImageFlow::firstImageDelay() const {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    // Measured from the outside start time on the wall clock when given, or from this object's
    // creation on the steady clock. A negative result, possible when the wall clock moves back,
    // counts as 0.
    const auto start = firstImageStart_ ? firstImageStart_() : std::nullopt;
    const auto delay = start ? duration_cast<milliseconds>(platform::Clock::shared()->wallNow() - *start)
                             : duration_cast<milliseconds>(now() - createdAt_);
    return std::max<int64_t>(delay.count(), 0);
}

std::string ImageFlow::defaultMonitorsXML(uint32_t width, uint32_t height) {
    struct Line {
        uint32_t width;
        uint32_t height;
    };
    static constexpr Line kLines[] = {{640, 480}, {800, 600}, {1024, 768}};
    std::string text = fmt::format(
        "<name>Default</name><monitors><monitor><id>0</id><name>Default Monitor</name>"
        "<device>\\\\.\\DISPLAY1</device><width>{}</width><height>{}</height><offsetx>0</offsetx>"
        "<offsety>0</offsety><primary>true</primary><resolutions>",
        width, height);
    for (const Line& line : kLines) {
        // A standard size is left out when its width or its height matches the screen. Example:
        // for a 1024 × 600 screen, 800 × 600 and 1024 × 768 are skipped, and 640 × 480 stays
        // before the screen's own size.
        if (width == line.width || height == line.height) continue;
        text += fmt::format("  <resolution><width>{}</width><height>{}</height></resolution>", line.width,
                            line.height);
    }
    text += fmt::format(
        "<resolution><width>{}</width><height>{}</height></resolution></resolutions></monitor></monitors>", width,
        height);
    return "<response>" + text + "</response>";
}

void ImageFlow::ProcessSharingScreenPacket(uint32_t type, noxa::ByteView) {
    if (type != kSharingScreenStopPacket) return;
    // The next decoded block starts the remote screen over.
    timeToDie_ = false;
    firstBlock_ = true;
    toWindow([](ImageFlowWindow& w) { w.StopShareScreen(); });
    log::info("[ProcessSharingScreenPacket] - Stopped sharing screen...");
}

void ImageFlow::setControlRecordsSink(std::function<void(noxa::ByteView)> sink) {
    std::lock_guard lock(controlMutex_);
    controlSink_ = std::move(sink);
}

void ImageFlow::ProcessControlPacket(uint32_t, noxa::ByteView data) {
    // Copied under the lock and called outside it, so the sink may replace itself without
    // deadlock.
    std::function<void(noxa::ByteView)> sink;
    {
        std::lock_guard lock(controlMutex_);
        sink = controlSink_;
    }
    if (sink) sink(data);
}

void ImageFlow::ProcessCaptureStatusPacket(uint32_t, noxa::ByteView data) {
    if (data.empty()) {
        log::error("Error, packet data is nil");
        return;
    }
    // The markers are ASCII: the Windows-1252 text need not be converted to
    // be searched.
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // Searched in this order: a text holding both markers reports a start.
    if (text.find("ERROR_STARTED") != std::string_view::npos) {
        toWindow([](ImageFlowWindow& w) { w.HandleCaptureStatus(true); });
    } else if (text.find("ERROR_ENDED") != std::string_view::npos) {
        toWindow([](ImageFlowWindow& w) { w.HandleCaptureStatus(false); });
    }
}

void ImageFlow::processCacheFlushResponse(noxa::ByteView data) {
    if (const auto decoder = ImgDecoder()) decoder->processCacheFlushResponse(data);
}

void ImageFlow::disposeCache() {
    if (const auto decoder = ImgDecoder()) decoder->disposeCache();
}

void ImageFlow::UpdateLastImageTime() { lastImageReceivedTime_.set(now()); }

bool ImageFlow::SupportsBitmapCache() { return supportsBitmapCache_ && supportsBitmapCache_(); }

void ImageFlow::sendFlushPacket(noxa::Bytes data) {
    // An empty request is not sent.
    if (data.empty()) return;
    if (const auto sender = sender_.lock()) sender->sendPacketWithType(kCacheFlushRequestPacket, std::move(data));
}

// The draw loop.

void ImageFlow::resumeDrawThread() {
    timeToDie_ = false;
    // Each start gets a new loop number. Callbacks of earlier loops see another number in
    // scheduleImageDrawTimer and stop, so only the newest loop goes on.
    const uint64_t loop = ++drawLoop_;
    const auto queue = platform::MainQueue::current();
    if (!queue) return;
    queue->after(kFirstDrawDelay, [weak = weak_from_this(), loop] {
        if (const auto flow = weak.lock()) flow->scheduleImageDrawTimer(loop);
    });
}

// Only the flag is set: pending callbacks end the loop at their next check.
void ImageFlow::stopDrawThread() { timeToDie_ = true; }

void ImageFlow::scheduleImageDrawTimer(uint64_t loop) {
    if (timeToDie_ || loop != drawLoop_) return;
    // The tick runs on drawQueue_, so the frame copy is done off the main queue.
    drawQueue_.async([weak = weak_from_this(), loop] {
        if (const auto flow = weak.lock()) flow->handleDrawImageTimer(loop);
    });
    // Called every tick, so a change in whether recording is allowed takes effect within one draw
    // interval.
    manageRecorderTimer();
}

void ImageFlow::handleDrawImageTimer(uint64_t loop) {
    const auto decoder = ImgDecoder();
    if (!decoder) {
        // Before the first image there is nothing to draw; the first block
        // starts the loop.
        ++drawTicks_;
        return;
    }
    // The decoder takes a new size on "rd" before the window is reset to it;
    // a tick that lands in between has nothing it could show. It skips the
    // frame but keeps the loop going, or the new size would never be drawn.
    if (uint64_t(decoder->ImgWidth()) * decoder->ImgHeight() != uint64_t(currentImgW_) * currentImgH_) {
        rearmDrawTimer(loop);
        ++drawTicks_;
        return;
    }
    const auto last = LastImageReceivedTime();
    // Idle when no image was ever received or the last one is older than kIdleAfter; an idle loop
    // draws at kIdleDrawInterval.
    const bool idle = !last || now() - *last > kIdleAfter;
    sleepTimer_.set(idle ? kIdleDrawInterval
                         : platform::Duration(std::chrono::duration_cast<platform::Duration>(
                               std::chrono::duration<double>(1.0 / std::max(1, dynamicFPS_.load())))));
    UpdateRDImage(loop, *decoder);
    startRecorderIfAllowed();
    ++drawTicks_;
}

// Posts to the main queue and arms the delay there, so the next tick is timed from the main queue
// like the ticks that drew.
void ImageFlow::rearmDrawTimer(uint64_t loop) {
    const auto queue = platform::MainQueue::current();
    if (!queue) return;
    queue->async([weak = weak_from_this(), loop] {
        const auto flow = weak.lock();
        const auto next = platform::MainQueue::current();
        if (!flow || !next) return;
        next->after(flow->SleepTimer(), [weak, loop] {
            if (const auto held = weak.lock()) held->scheduleImageDrawTimer(loop);
        });
    });
}

void ImageFlow::UpdateRDImage(uint64_t loop, const ImgDecode& decoder) {
    // After a stop nothing is re-armed, so the loop ends here.
    if (timeToDie_) return;
    // Only what the decoder wrote since the last frame is copied; when it
    // wrote nothing, the window gets nothing and the tick costs next to
    // nothing.
    std::shared_ptr<const ScreenFrame> frame;
    if (const auto buffer = decoder.ImagePtr()) frame = frameCopier_.next(buffer);
    // Nothing new and no adjustment pending: the window is not bothered, and the loop only waits
    // for the next tick.
    if (!frame && !shouldAdjustWindow_) {
        rearmDrawTimer(loop);
        return;
    }
    const auto queue = platform::MainQueue::current();
    // Without a main queue the loop ends here.
    if (!queue) return;
    queue->async([weak = weak_from_this(), loop, frame = std::move(frame)] {
        const auto flow = weak.lock();
        if (!flow) return;
        const auto window = flow->window_.lock();
        // On the main queue: the frame is drawn, the next tick is armed, then any pending
        // adjustment runs. exchange makes each adjustment request run once.
        if (window && frame) window->HandleImageDraw(frame);
        if (const auto next = platform::MainQueue::current()) {
            next->after(flow->SleepTimer(), [weak, loop] {
                if (const auto held = weak.lock()) held->scheduleImageDrawTimer(loop);
            });
        }
        if (flow->shouldAdjustWindow_.exchange(false) && window) window->HandleAdjustRemoteDesktopImageSize();
    });
}

// The recording.

void ImageFlow::setRecorderSink(std::function<void(std::shared_ptr<SessionRecorder>)> sink) {
    std::lock_guard lock(recorderMutex_);
    recorderSink_ = std::move(sink);
}

std::shared_ptr<FLVRecorder> ImageFlow::flvRecorder() const {
    std::lock_guard lock(recorderMutex_);
    return flvRecorder_;
}

void ImageFlow::manageRecorderTimer() {
    const auto window = window_.lock();
    const bool allowed = window && window->canRecord();
    // Started when recording becomes allowed and cancelled when it is no longer allowed, as
    // checked on each draw tick.
    if (allowed && !flvRecorderTimer.isValid()) {
        const auto queue = platform::MainQueue::current();
        if (!queue) return;
        log::info("ImageFlow::scheduleImageDrawTimer - Starting flv recorder timer...");
        flvRecorderTimer = queue->every(kRecorderFrameInterval, [weak = weak_from_this()] {
            if (const auto flow = weak.lock()) flow->flvRecordTimerHandle();
        });
    } else if (!allowed && flvRecorderTimer.isValid()) {
        flvRecorderTimer.cancel();
        flvRecorderTimer = {};
        log::info("ImageFlow::scheduleImageDrawTimer - Stopped flv Recorder timer successfully");
    }
}

void ImageFlow::startRecorderIfAllowed() {
    const auto window = window_.lock();
    if (!window || !window->canRecord()) return;
    {
        std::lock_guard lock(recorderMutex_);
        // A finished recorder stays finished: the next recording is a new one.
        if (flvRecorder_ && !flvRecorder_->released()) return;
        flvRecorder_.reset();
    }
    const RecordingOwner owner = window->recordingOwner();
    auto recorder = std::make_shared<FLVRecorder>(noxa::DateFormatter::nowLocalTimeStringExtended(), owner.requestId,
                                                  owner.requestKey);
    // On failure the window switches recording off, so the next draw ticks do not try again and
    // again.
    if (!recorder->CheckRequirementsForRecorder(owner.sessionType)) {
        // No recorder is kept, so that switching recording on again tries
        // afresh.
        log::error("ImageFlow::handleDrawImageTimer - Error meeting requirements for video recording...");
        toWindow([](ImageFlowWindow& w) { w.toggleRecord(); });
        return;
    }
    // Sized to the image size currently shown, not to the decoder's newest size.
    recorder->InitializeVideoComponentsWithSize(currentImgW_, currentImgH_);
    std::function<void(std::shared_ptr<SessionRecorder>)> sink;
    {
        std::lock_guard lock(recorderMutex_);
        flvRecorder_ = recorder;
        sink = recorderSink_;
    }
    // The sink gets a SessionRecorder wrapper around the recorder and is called outside the lock.
    if (sink) sink(std::make_shared<RecorderHandle>(std::move(recorder)));
}

void ImageFlow::flvRecordTimerHandle() {
    // Each timer tick moves the frame copy and encoding to recorderQueue_, off the main queue.
    recorderQueue_.async([weak = weak_from_this()] {
        if (const auto flow = weak.lock()) flow->AddNewFrameToVideo();
    });
}

void ImageFlow::AddNewFrameToVideo() {
    const auto window = window_.lock();
    if (!window || !window->canRecord()) return;
    const auto recorder = flvRecorder();
    if (!recorder) return;
    // The current decoder only: one released at a suspend or a flush is not
    // made again for a recording tick.
    const auto decoder = ImgDecoder();
    const auto buffer = decoder ? decoder->ImagePtr() : nullptr;
    if (!buffer) return;
    // A copy: the decoder goes on writing while the frame is encoded.
    const noxa::Bytes pixels = buffer->copyPixels();
    recorder->addNewFrameToVideo({buffer->width(), buffer->height(), pixels});
}

// The frame-rate controller.

void ImageFlow::startCpuControllerTimer() {
    const auto queue = platform::MainQueue::current();
    std::lock_guard lock(controllerMutex_);
    // The flag is set even without a main queue, in which case no timer is armed and no tick runs.
    cpuTimerControllerRunning = true;
    cpuControllerTimer.cancel();
    if (!queue) return;
    cpuControllerTimer = queue->after(kCpuControllerInterval, [weak = weak_from_this()] {
        if (const auto flow = weak.lock()) flow->cpuControllerTick();
    });
}

void ImageFlow::stopCpuControllerTimer() {
    log::info("ImageFlow::stopCpuControllerTimer - Called");
    std::lock_guard lock(controllerMutex_);
    cpuTimerControllerRunning = false;
    cpuControllerTimer.cancel();
}

void ImageFlow::cpuControllerTick() {
    cpuQueue_.async([weak = weak_from_this()] {
        if (const auto flow = weak.lock()) flow->measureProcessorUse();
    });
}

void ImageFlow::measureProcessorUse() {
    bool running = false;
    {
        std::lock_guard lock(controllerMutex_);
        running = cpuTimerControllerRunning;
    }
    // Sampled only while the controller runs. Without a sample the average and the rate stay as
    // they are, but a re-arm is still asked for.
    const auto sample = running ? processorUse_->sample() : std::nullopt;
    if (sample) {
        // A ring of kCpuSamples values, averaged over the filled part until the first lap is done.
        // Example: after three samples the average is over three; once the ring is full, it is
        // over all of them.
        cpu_average_datapoints[cpu_average_point_n] = *sample;
        if (++cpu_average_point_n == kCpuSamples) {
            cpu_average_point_n = 0;
            cpu_average_first_time_done = true;
        }
        const size_t count = cpu_average_first_time_done ? kCpuSamples : cpu_average_point_n;
        const double average =
            std::accumulate(cpu_average_datapoints.begin(), cpu_average_datapoints.begin() + count, 0.0) / count;
        std::lock_guard lock(controllerMutex_);
        cpu_average = average;
        // One step per sample: a high average lowers the rate by 1 down to kLowestFPS, a low one
        // raises it by 1 up to kHighestFPS.
        if (average > kLowerAbovePercent && dynamicFPS_ > kLowestFPS) --dynamicFPS_;
        if (average < kRaiseBelowPercent && dynamicFPS_ < kHighestFPS) ++dynamicFPS_;
    }
    if (const auto queue = platform::MainQueue::current()) {
        queue->async([weak = weak_from_this()] {
            if (const auto flow = weak.lock()) flow->rearmCpuController();
        });
    }
}

void ImageFlow::rearmCpuController() {
    {
        const auto queue = platform::MainQueue::current();
        std::lock_guard lock(controllerMutex_);
        // Re-armed only while running, so a stop between the tick and this call ends the chain.
        if (cpuTimerControllerRunning && queue) {
            cpuControllerTimer.cancel();
            cpuControllerTimer = queue->after(kCpuControllerInterval, [weak = weak_from_this()] {
                if (const auto flow = weak.lock()) flow->cpuControllerTick();
            });
        }
    }
    ++cpuControllerTicks_;
}

double ImageFlow::cpuAverage() const {
    std::lock_guard lock(controllerMutex_);
    return cpu_average;
}

void ImageFlow::ActivateCPUSaveMode() {
    log::info("ImageFlow::ActivateCPUSaveMode - Called...");
    startCpuControllerTimer();
    std::lock_guard lock(controllerMutex_);
    // Set after the timer starts: the controller then moves the rate up or down from kCpuSaveFPS.
    dynamicFPS_ = kCpuSaveFPS;
}

void ImageFlow::DisableCPUSaveMode() {
    log::info("ImageFlow::DisableCPUSaveMode - Called...");
    stopCpuControllerTimer();
}

}  // namespace viewer
