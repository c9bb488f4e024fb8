/*
 * Routes the remote screen's packets to a ScreenReceiver and ties the decoder's lifetime to one
 * session. create registers kRoutes under "screen" with a DecoderPackets receiver, which holds the
 * session weakly and the decoder strongly and passes each packet on by type. Pause and resume send
 * packet 85 only when isRDActive_ changes, then stop or restart the draw loop and the CPU
 * controller. The flush stops the CPU controller, has the window stop a running recording and
 * destroys the block cache; FreeImageArray then drops the decoder, the receiver and the recorder.
 */
#include "viewer/screen/ScreenSession.h"

#include "noxautils/log/Log.h"
#include "viewer/feature/SessionEventCodes.h"

namespace viewer {

namespace log = noxa::log;

// The session is held weakly, so the receiver never keeps it alive. The decoder is held strongly,
// so packets already queued still reach a live decoder after FreeImageArray has reset ImgDecoder.
class ScreenSession::DecoderPackets final : public PacketReceiver {
public:
    DecoderPackets(std::weak_ptr<ScreenSession> session, std::shared_ptr<ScreenReceiver> decoder)
        : session_(std::move(session)), decoder_(std::move(decoder)) {}

    bool acceptsPacket(uint32_t type) override {
        // A stop of the technician's shared screen starts the remote screen
        // over: the draw loop runs again from a first block.
        if (type == kSharingScreenStopPacket) {
            if (const auto session = session_.lock()) {
                session->timeToDie_ = false;
                session->firstBlock_ = true;
            }
        }
        // Every type is accepted here; types outside the five cases are dropped in receivePacket.
        return true;
    }

    void receivePacket(uint32_t type, noxa::ByteView data) override {
        switch (type) {
        case kImagePacket:
            decoder_->ProcessImagePacket(type, data);
            break;
        case kControlPacket:
            decoder_->ProcessControlPacket(type, data);
            break;
        case kSharingScreenStopPacket:
            decoder_->ProcessSharingScreenPacket(type, data);
            break;
        case kCaptureStatusPacket:
            decoder_->ProcessCaptureStatusPacket(type, data);
            break;
        case kImageCacheReplyPacket:
            decoder_->processCacheFlushResponse(data);
            break;
        default:
            break;
        }
    }

    void connectionFlushed() override {
        if (const auto session = session_.lock()) session->connectionFlushed();
    }

private:
    const std::weak_ptr<ScreenSession> session_;
    const std::shared_ptr<ScreenReceiver> decoder_;
};

ScreenSession::ScreenSession(std::weak_ptr<PacketSender> sender, std::shared_ptr<ScreenReceiver> decoder,
                             std::weak_ptr<SessionCloseReceiver> window)
    : sender_(std::move(sender)), window_(std::move(window)), ImgDecoder(std::move(decoder)) {}

std::shared_ptr<ScreenSession> ScreenSession::create(PacketRegistry& registry, std::weak_ptr<PacketSender> sender,
                                                     std::shared_ptr<ScreenReceiver> decoder,
                                                     std::weak_ptr<SessionCloseReceiver> window) {
    // The constructor is private, so make_shared cannot reach it. decoder is copied, not moved,
    // because it is used again below.
    std::shared_ptr<ScreenSession> screen(new ScreenSession(std::move(sender), decoder, std::move(window)));
    // Without a decoder the screen's packets are known and dropped.
    if (decoder) screen->packets_ = std::make_shared<DecoderPackets>(screen, decoder);
    registry.registerPackets("screen", kRoutes, screen->packets_);
    if (decoder) {
        // A recording the draw loop starts is stopped from here.
        decoder->setRecorderSink(
            [weak = std::weak_ptr<ScreenSession>(screen)](std::shared_ptr<SessionRecorder> recorder) {
                if (const auto held = weak.lock()) held->setFlvRecorder(std::move(recorder));
            });
        decoder->startCpuControllerTimer();
    }
    return screen;
}

std::shared_ptr<ScreenReceiver> ScreenSession::decoder() {
    // The copy, taken under the lock, keeps the decoder alive for the caller even if
    // FreeImageArray resets ImgDecoder meanwhile; after the flush it is null.
    std::lock_guard lock(mutex_);
    return ImgDecoder;
}

void ScreenSession::addSessionEvent(uint32_t event, const std::string& text, int64_t number) {
    if (const auto sender = sender_.lock()) sender->addSessionEvent(event, text, number);
}

void ScreenSession::suspendRD() {
    // isRDActive_ starts false, so a suspend before the first resume sends no packet and no event;
    // the stop flag and the draw loop are still handled on every call.
    if (isRDActive_) {
        addSessionEvent(SessionEventCodes::REMOTE_DESKTOP_SUSPENDED, "", 0);
        if (const auto sender = sender_.lock()) sender->sendPacketWithType(kRemoteDesktopPausePacket, noxa::Bytes());
        log::info("VuConnection::suspendRD - RD was suspended...");
        isRDActive_ = false;
    }
    timeToDie_ = true;
    if (const auto screen = decoder()) {
        screen->stopDrawThread();
        screen->stopCpuControllerTimer();
    }
}

void ScreenSession::resumeRD() {
    // Packet 85 goes out with an empty payload for the resume as for the suspend. The resume also
    // reports the current image format, which is 6 until setCurrentImgFormat changes it.
    if (!isRDActive_) {
        if (const auto sender = sender_.lock()) sender->sendPacketWithType(kRemoteDesktopPausePacket, noxa::Bytes());
        addSessionEvent(SessionEventCodes::REMOTE_DESKTOP_RESUMED, "", 0);
        addSessionEvent(SessionEventCodes::IMAGE_FORMAT_CHANGE, "RESUME", currentImgFormat_);
        isRDActive_ = true;
        log::info("VuConnection::resumeRD - RD was resumed...");
    }
    timeToDie_ = false;
    if (const auto screen = decoder()) {
        screen->resumeDrawThread();
        screen->startCpuControllerTimer();
    }
}

void ScreenSession::setFlvRecorder(std::shared_ptr<SessionRecorder> recorder) {
    std::lock_guard lock(mutex_);
    flvRecorder = std::move(recorder);
}

void ScreenSession::connectionFlushed() {
    const auto screen = decoder();
    if (screen) screen->stopCpuControllerTimer();
    bool recording = false;
    {
        std::lock_guard lock(mutex_);
        recording = flvRecorder != nullptr;
    }
    if (recording) {
        log::info("VuConnection::FlushConnectionData - Releasing flv Recoder...");
        if (const auto window = window_.lock()) window->StopVideoRecording();
    }
    if (screen) screen->disposeCache();
    // This also releases the recorder when the window left it in place.
    FreeImageArray();
}

void ScreenSession::FreeImageArray() {
    // The draw loop stops at its next tick. Work still queued for the
    // decoder holds it, so it can be let go of at once.
    timeToDie_ = true;
    {
        std::lock_guard lock(mutex_);
        if (ImgDecoder) ImgDecoder->stopDrawThread();
        ImgDecoder.reset();
        packets_.reset();
    }
    if (releaseRecorder()) log::info("VuConnection::FreeImageArray - Releasing flv Recoder...");
}

bool ScreenSession::releaseRecorder() {
    std::shared_ptr<SessionRecorder> recorder;
    {
        std::lock_guard lock(mutex_);
        recorder = std::move(flvRecorder);
        flvRecorder.reset();
    }
    // Only the first caller after a recording was set finds it; later calls return false and do
    // nothing.
    if (!recorder) return false;
    // Both calls run outside the lock, in the order SessionRecorder documents.
    recorder->setTimeToDie(true);
    recorder->releaseVideoComponents();
    return true;
}

void ScreenSession::releaseVideoComponents() {
    // Without a recorder nothing is logged and no stop event is sent.
    if (!releaseRecorder()) return;
    log::info("VuConnection::releaseVideoComponents - Releasing flv Recoder...");
    const auto sender = sender_.lock();
    if (sender && sender->addSessionEvent(SessionEventCodes::RECORDING_STOPPED, "", 0)) {
        log::info("VuConnection::releaseVideoComponents - Added stop record event successfully");
    } else {
        // Reached both when the sender is gone and when addSessionEvent reports a failure.
        log::error("VuConnection::releaseVideoComponents - Error adding event, event recorder is nil!!");
    }
}

}  // namespace viewer
