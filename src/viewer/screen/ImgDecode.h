#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/screen/CacheRenderController.h"
#include "viewer/screen/FrameBuffer.h"
#include "viewer/screen/ImagePacket.h"
#include "viewer/screen/JpegCodecs.h"
#include "viewer/screen/PixelCodecs.h"

namespace viewer {

// What the screen decoder asks of the session that owns it.
class ImgDecodeDelegate {
public:
    virtual ~ImgDecodeDelegate() = default;
    // A block passed its checks: stamp the time of the last image.
    virtual void UpdateLastImageTime() = 0;
    // Whether the agent announced block-cache support at login.
    virtual bool SupportsBitmapCache() = 0;
    // Sends the block cache's flush request (the sequence numbers, one u32
    // each).
    virtual void sendFlushPacket(noxa::Bytes data) = 0;
};

// The screen decoder of one session. It checks each image packet (both
// checksums, the sequence number, the length, the sizes and that the block
// lies inside the image), decodes the block's pixels with the codec its
// format names, lays the block into the frame buffer and keeps decoded
// blocks in the block cache when the agent supports it, so that a later
// packet may name one by its sequence number.
//
// A new decoder expects sequence number 1. Its first block sizes the frame
// buffer and marks the monitor as changed, so only a self-contained block
// can draw the first picture; so can only a self-contained block draw after
// every later change of the image size.
//
// Threads: `DecodeImagePacket` runs on one queue ("rd"), one packet at a
// time; decoding state is that queue's. The image fields that others read
// (sizes, format) are atomic. The frame buffer is this decoder's: it writes
// it, readers on any thread read it under its lock (see `FrameBuffer`); the
// buffer in use is swapped under `frameMutex_` when the image size changes.
// The block cache guards itself; which cache is in use is guarded by
// `cacheMutex_`, since its reply and its disposal come from other threads.
class ImgDecode {
public:
    // Blocks up to this size keep their working buffers for the next block;
    // a larger block's are freed when it is done.
    static constexpr size_t kKeptBufferBytes = 32u << 20;

    explicit ImgDecode(std::weak_ptr<ImgDecodeDelegate> theDelegate = {});

    // Checks and decodes one image packet. True once the checksums,
    // sequence number, length, sizes and block position are valid, whether
    // or not the format produced pixels; false when the packet was refused
    // (logged; the frame buffer is unchanged).
    bool DecodeImagePacket(noxa::ByteView packet);

    // Gives the frame buffer the image size `width` × `height`, unless it
    // already has it: a new buffer, all zero; the monitor counts as changed.
    // False, with nothing changed, for a side above `kMaxImageSide`. The one
    // way the buffer changes size, so that the buffer and the size the
    // decoder remembers always agree.
    bool SetImageDim(uint32_t width, uint32_t height);
    // Tells the delegate that an image arrived.
    void UpdateLastImageTime();
    // Hands the block cache's flush request to the delegate.
    void sendFlushCacheRequest(const std::vector<uint32_t>& sequenceNumbers);
    // The agent's flush reply, for the block cache if there is one.
    void processCacheFlushResponse(noxa::ByteView data);
    // Destroys the block cache's contents, if there is a cache.
    void disposeCache();

    // The frame buffer; none before the first block.
    std::shared_ptr<FrameBuffer> ImagePtr() const;
    // The block cache; none until a block was cached.
    std::shared_ptr<CacheRenderController> cacheController() const;

    uint32_t ImgWidth() const { return imgWidth_; }
    uint32_t ImgHeight() const { return imgHeight_; }
    uint32_t ScreenWidth() const { return screenWidth_; }
    uint32_t ScreenHeight() const { return screenHeight_; }
    uint8_t ImgFormat() const { return imgFormat_; }
    // The rest is the decoding queue's.
    uint32_t CurrentWidth() const { return currentWidth_; }
    uint32_t CurrentHeight() const { return currentHeight_; }
    uint64_t LastSeqNumber() const { return lastSeqNumber_; }
    bool changedMonitor() const { return changedMonitor_; }
    image::ExtraFlags ExtraFlags() const { return extraFlags_; }

private:
    bool decode(noxa::ByteView packet);
    static void sendFlushRequest(const std::weak_ptr<ImgDecodeDelegate>& delegate,
                                 const std::vector<uint32_t>& sequenceNumbers);
    // The header's sizes and block position are sound.
    bool checkGeometry(const image::Header& header) const;
    // Runs the format's codec for a whole block or a delta over `payload`
    // into the block buffer and sets `canApplyBlock` as the format says.
    void decodeBlock(noxa::ByteView payload, bool selfContained);
    void decodeJpeg(noxa::ByteView payload);
    void decodeCached(noxa::ByteView payload);
    void addToCache();
    // The block buffer for the current block: its content is undefined until
    // written.
    void prepareImageBlock();
    // A buffer of at least `length` bytes and its length: a spare of the
    // block cache where it has one, else a new one.
    std::pair<std::unique_ptr<uint8_t[]>, size_t> blockBuffer(size_t length);
    PixelBlock ImageBlock();
    std::span<uint8_t> staging(bool zeroed);
    // Whether the format's codec writes every pixel of the block whenever it
    // succeeds, so that the block need not start as the frame's content.
    bool coversWholeBlock(noxa::ByteView payload, bool selfContained);
    void releaseLargeBuffers();
    // Whether the current block is a full-colour JPEG that draws (the
    // format's rules for deltas included).
    bool drawsFullColourJpeg(bool selfContained) const;
    // Decodes a full-colour JPEG of exactly the block's size into the frame
    // and caches the block if the agent supports the cache.
    void drawJpegInPlace(noxa::ByteView payload, FrameBuffer& frame);
    // The same with the cache: the block is made in the same pass.
    void drawJpegForCache(noxa::ByteView payload, FrameBuffer& frame);

    const std::weak_ptr<ImgDecodeDelegate> theDelegate;

    uint64_t lastSeqNumber_ = 0;
    std::atomic<uint32_t> imgWidth_{0};
    std::atomic<uint32_t> imgHeight_{0};
    std::atomic<uint8_t> imgFormat_{0};
    uint32_t currentWidth_ = 0;
    uint32_t currentHeight_ = 0;
    std::atomic<uint32_t> screenWidth_{0};
    std::atomic<uint32_t> screenHeight_{0};
    bool changedMonitor_ = false;
    bool canApplyBlock = false;
    image::ExtraFlags extraFlags_{};
    uint32_t SequenceNumber = 0;  // of the block being decoded
    uint32_t BlockX = 0;
    uint32_t BlockY = 0;
    uint32_t BlockWidth = 0;
    uint32_t BlockHeight = 0;
    bool canAddToCache = false;

    mutable std::mutex cacheMutex_;  // guards cacheController_
    std::shared_ptr<CacheRenderController> cacheController_;

    mutable std::mutex frameMutex_;  // guards the pointer imagePtr_
    std::shared_ptr<FrameBuffer> imagePtr_;

    // Working buffers of the block being decoded: the block buffer
    // (`BlockWidth` × `BlockHeight` pixels, `imageBlockSize_` bytes of
    // `imageBlockCapacity_`), handed to the block cache when the block is
    // cached; and the staging buffer of the 15-bit and run-length formats
    // (as many bytes as the block buffer).
    std::unique_ptr<uint8_t[]> imageBlock_;
    size_t imageBlockSize_ = 0;
    size_t imageBlockCapacity_ = 0;
    noxa::Bytes staging_;
    JpegDecompressor jpeg_;
};

}  // namespace viewer
