#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "viewer/feature/ControlPacket.h"
#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/screen/ScreenReceiver.h"
#include "viewer/screen/SessionRecorder.h"
#include "viewer/session/SessionCloseReceiver.h"

namespace viewer {

// The remote screen's part of one session: it registers the screen's packet
// types, passes them to the screen decoder on their queues, keeps the draw
// loop's stop and first-block flags, pauses and resumes the remote desktop,
// and stops the decoder and the recording when the session is flushed.
//
// Threads: packets arrive on the network thread and the "rd" queues; the
// pause, resume and flush come from the main thread. The decoder and the
// recorder are guarded by one mutex; flags are atomic. Work queued for the
// decoder holds it, so the flush lets go of it at once: queued work still
// finishes on a live decoder, later packets are dropped. The session's
// owner keeps it; the routing table holds only its packet receiver.
class ScreenSession final : public std::enable_shared_from_this<ScreenSession> {
public:
    static constexpr uint32_t kImagePacket = 1;
    static constexpr uint32_t kSharingScreenStopPacket = 93;
    static constexpr uint32_t kCaptureStatusPacket = 94;
    static constexpr uint32_t kImageCacheReplyPacket = 0x20000002;
    static constexpr uint32_t kRemoteDesktopPausePacket = 85;

    // Images (1), the sharing stop (93) and the capture status (94) on
    // "rd", control records (2) on "rd_sharing", image-cache replies on the
    // receiving thread.
    static inline const std::vector<PacketRoute> kRoutes = {
        {kImagePacket, kImagePacket, PacketQueue::RemoteDesktop},
        {kControlPacket, kControlPacket, PacketQueue::RemoteDesktopSharing},
        {kSharingScreenStopPacket, kCaptureStatusPacket, PacketQueue::RemoteDesktop},
        {kImageCacheReplyPacket, kImageCacheReplyPacket, PacketQueue::Receiving},
    };

    // Registers the screen's packets with `registry`; starts the decoder's
    // CPU controller. `window` hears of a running recording at the flush.
    static std::shared_ptr<ScreenSession> create(PacketRegistry& registry, std::weak_ptr<PacketSender> sender,
                                                 std::shared_ptr<ScreenReceiver> decoder,
                                                 std::weak_ptr<SessionCloseReceiver> window = {});

    // Stops the CPU controller and the recording, destroys the block cache
    // and lets go of the decoder; the session's flush calls it.
    void connectionFlushed();

    // Remote-desktop pause and resume (packet 85, once per change of state).
    void suspendRD();
    void resumeRD();

    // The running session recording, or none.
    void setFlvRecorder(std::shared_ptr<SessionRecorder> recorder);
    // Lets go of the recorder and records the stop event.
    void releaseVideoComponents();
    // Stops the draw loop and lets go of the screen decoder and the recorder.
    void FreeImageArray();

    uint8_t CurrentImgFormat() const { return currentImgFormat_; }
    void setCurrentImgFormat(uint8_t format) { currentImgFormat_ = format; }
    // The draw loop's stop flag and the screen decoding's first-block state.
    bool timeToDie() const { return timeToDie_; }
    void setTimeToDie(bool stop) { timeToDie_ = stop; }
    bool firstBlock() const { return firstBlock_; }
    void setFirstBlock(bool first) { firstBlock_ = first; }

private:
    ScreenSession(std::weak_ptr<PacketSender> sender, std::shared_ptr<ScreenReceiver> decoder,
                  std::weak_ptr<SessionCloseReceiver> window);

    // The registered receiver: holds the decoder for the packets queued
    // for it.
    class DecoderPackets;

    std::shared_ptr<ScreenReceiver> decoder();
    // Stops and drops the recorder; answers whether there was one.
    bool releaseRecorder();
    void addSessionEvent(uint32_t event, const std::string& text, int64_t number);

    const std::weak_ptr<PacketSender> sender_;
    const std::weak_ptr<SessionCloseReceiver> window_;

    std::mutex mutex_;  // guards the three fields below
    std::shared_ptr<DecoderPackets> packets_;
    std::shared_ptr<ScreenReceiver> ImgDecoder;
    std::shared_ptr<SessionRecorder> flvRecorder;

    std::atomic<uint8_t> currentImgFormat_{6};
    std::atomic<bool> timeToDie_{false};
    std::atomic<bool> firstBlock_{false};
    std::atomic<bool> isRDActive_{false};
};

}  // namespace viewer
