#include "viewer/screen/ImgDecode.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <tuple>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/VuCRC32.h"
#include "platform/Clock.h"
#include "viewer/screen/JpegCodecs.h"
#include "viewer/screen/VuRLE.h"

namespace viewer {

namespace log = noxa::log;
using namespace image;

namespace {

// The formats with one codec for a whole block and one for a delta, each
// straight from the payload into the block.
struct PlainFormat {
    uint8_t format;
    void (*whole)(noxa::ByteView, PixelBlock);
    void (*delta)(noxa::ByteView, PixelBlock);
};
constexpr PlainFormat kPlainFormats[] = {
    {kFormatRaw12, DecodePlanar12, DecodeDelta12},
    {kFormatRaw332, DecodeRaw332, DecodeDelta332},
    {kFormatGray, DecodeGray4, DecodeDeltaGray5},
    {kFormatRLE24, DecodeRLE24, DecodeDeltaRLE24},
};

}  // namespace

ImgDecode::ImgDecode(std::weak_ptr<ImgDecodeDelegate> delegate) : theDelegate(std::move(delegate)) {}

bool ImgDecode::DecodeImagePacket(noxa::ByteView packet) {
    try {
        return decode(packet);
    } catch (const std::exception& e) {
        log::error("ImgDecode::DecodeImagePacket - Exception while decoding stream - {}", e.what());
        releaseLargeBuffers();
        return false;
    }
}

bool ImgDecode::decode(noxa::ByteView packet) {
    if (packet.size() < kHeaderSize) {
        log::error("ImgDecode::DecodeImagePacket - ImgDecoder - Invalid image packet... Too small!!");
        return false;
    }
    const uint8_t* bytes = packet.data();
    if (headerChecksum(bytes) != noxa::loadLE32(bytes + kHeaderChecksumOffset)) {
        log::error("ImgDecode::DecodeImagePacket - Invalid image header CRC...");
        return false;
    }
    const Header header = readHeader(bytes);
    if (header.sequenceNumber != lastSeqNumber_ + 1) {
        log::error("ImgDecode::DecodeImagePacket - Invalid sequence number... Received {} expected {}",
                   header.sequenceNumber, lastSeqNumber_ + 1);
        return false;
    }
    lastSeqNumber_ = header.sequenceNumber;
    extraFlags_ = header.extraFlags;
    if (header.payloadLength == 0) return true;
    if (packet.size() != uint64_t(header.payloadLength) + kHeaderSize) {
        log::error("ImgDecode::DecodeImagePacket - Invalid image... Size doesn't match...");
        return false;
    }
    const noxa::ByteView payload = packet.subspan(kHeaderSize);
    if (noxa::VuCRC32::CRC32(payload) != header.payloadChecksum) {
        log::error("ImgDecode::DecodeImagePacket - Invalid image... Image CRC check failed...");
        return false;
    }
    if (!checkGeometry(header)) return false;

    UpdateLastImageTime();
    canApplyBlock = false;
    imgWidth_ = header.imageWidth;
    imgHeight_ = header.imageHeight;
    screenWidth_ = header.screenWidth;
    screenHeight_ = header.screenHeight;
    SequenceNumber = header.sequenceNumber;
    BlockX = header.blockX;
    BlockY = header.blockY;
    BlockWidth = header.blockWidth;
    BlockHeight = header.blockHeight;
    imgFormat_ = header.format;

    if (!ImagePtr()) {
        std::lock_guard lock(frameMutex_);
        imagePtr_ = std::make_shared<FrameBuffer>(header.screenWidth, header.screenHeight);
        log::info("ImgDecode::DecodeImagePacket - Initialized ImagePtr!!");
    }
    SetImageDim(header.imageWidth, header.imageHeight);
    const auto frame = ImagePtr();

    // The block starts as the frame's content under it, so that pixels a
    // delta leaves alone keep their value. A JPEG of exactly the block's
    // size replaces every pixel; if it fails, the start is made then.
    prepareImageBlock();
    const PixelBlock block = ImageBlock();
    const bool coversBlock = coversWholeBlock(payload, header.selfContained);
    if (coversBlock && drawsFullColourJpeg(header.selfContained)) {
        drawJpegInPlace(payload, *frame);
        if (header.selfContained) changedMonitor_ = false;
        releaseLargeBuffers();
        return true;
    }
    if (!coversBlock && !frame->readBlock(block, BlockX, BlockY)) {
        // Only a frame not yet sized for the image (of size 0 × 0) gets
        // here; such a block has no pixels.
        releaseLargeBuffers();
        return true;
    }
    canAddToCache = true;
    if (header.selfContained) {
        decodeBlock(payload, true);
        changedMonitor_ = false;
    } else if (!changedMonitor_) {
        decodeBlock(payload, false);
    }
    if (canApplyBlock) {
        frame->writeBlock(block, BlockX, BlockY);
        if (canAddToCache) {
            const auto delegate = theDelegate.lock();
            if (delegate && delegate->SupportsBitmapCache()) addToCache();
        }
    }
    releaseLargeBuffers();
    return true;
}

bool ImgDecode::checkGeometry(const Header& h) const {
    if (h.screenWidth > kMaxImageSide || h.screenHeight > kMaxImageSide || h.imageWidth > kMaxImageSide ||
        h.imageHeight > kMaxImageSide) {
        log::error(
            "ImgDecode::DecodeImagePacket - Invalid image... Size too large: screen {}x{} image {}x{}, the "
            "limit is {}",
            h.screenWidth, h.screenHeight, h.imageWidth, h.imageHeight, kMaxImageSide);
        return false;
    }
    if (!blockFitsImage(h.blockX, h.blockY, h.blockWidth, h.blockHeight, h.imageWidth, h.imageHeight)) {
        log::error(
            "ImgDecode::DecodeImagePacket - Invalid image... Block outside the image: {}x{} at {},{} in "
            "{}x{}",
            h.blockWidth, h.blockHeight, h.blockX, h.blockY, h.imageWidth, h.imageHeight);
        return false;
    }
    return true;
}

bool ImgDecode::SetImageDim(uint32_t width, uint32_t height) {
    if (width > kMaxImageSide || height > kMaxImageSide) {
        log::error("ImgDecode::SetImageDim - Size too large: {}x{}, the limit is {}", width, height, kMaxImageSide);
        return false;
    }
    if (width == currentWidth_ && height == currentHeight_) return true;
    auto frame = std::make_shared<FrameBuffer>(width, height);
    {
        std::lock_guard lock(frameMutex_);
        imagePtr_ = std::move(frame);
    }
    currentWidth_ = width;
    currentHeight_ = height;
    changedMonitor_ = true;
    log::info("ImgDecode::SetImageDim - Updated Array Size to width: {} and height: {}", width, height);
    return true;
}

bool ImgDecode::coversWholeBlock(noxa::ByteView payload, bool selfContained) {
    const uint8_t format = imgFormat_;
    const bool jpeg = (format >= kFormatJpeg15First && format <= kFormatJpeg12) || format == kFormatJpeg32 ||
                      (format == kFormatJpeg32Full && selfContained);
    return jpeg && jpeg_.hasSize(payload, BlockWidth, BlockHeight);
}

bool ImgDecode::drawsFullColourJpeg(bool selfContained) const {
    const uint8_t format = imgFormat_;
    return (format == kFormatJpeg32 && (selfContained || !changedMonitor_)) ||
           (format == kFormatJpeg32Full && selfContained);
}

void ImgDecode::drawJpegInPlace(noxa::ByteView payload, FrameBuffer& frame) {
    const auto delegate = theDelegate.lock();
    if (delegate && delegate->SupportsBitmapCache()) {
        drawJpegForCache(payload, frame);
        return;
    }
    // Straight into the frame's rows: the picture is top-down like the
    // frame, so no block buffer and no copy. A failed decode still counts
    // as drawn, as in the block path.
    frame.writeRegion(BlockX, BlockY, BlockWidth, BlockHeight, [&](uint8_t* top, size_t pitch) {
        return DecodeTurboJPEG_RGB32Into(payload, top, pitch, BlockWidth, BlockHeight, jpeg_);
    });
}

void ImgDecode::drawJpegForCache(noxa::ByteView payload, FrameBuffer& frame) {
    // The picture goes to the frame and to the cache's block (row 0 the
    // bottom row). It is decoded into a working buffer that stays in the
    // processor's caches and written out to both around them: no more
    // memory traffic than decoding into the frame alone.
    const size_t rowBytes = size_t(BlockWidth) * 4;
    const std::span<uint8_t> picture = staging(false);
    if (DecodeTurboJPEG_RGB32Into(payload, picture.data(), rowBytes, BlockWidth, BlockHeight, jpeg_)) {
        frame.writeRegion(BlockX, BlockY, BlockWidth, BlockHeight, [&](uint8_t* top, size_t pitch) {
            StoreRowsAroundCaches(top, ptrdiff_t(pitch), picture.data(), ptrdiff_t(rowBytes), rowBytes, BlockHeight);
            return true;
        });
        StoreRowsAroundCaches(imageBlock_.get() + (BlockHeight - 1) * rowBytes, -ptrdiff_t(rowBytes), picture.data(),
                              ptrdiff_t(rowBytes), rowBytes, BlockHeight);
    } else {
        // A picture that does not decode is drawn and cached as it would be
        // without the working buffer: whatever rows the decoder gives, over
        // the frame's content. The agent holds the block as cached, and its
        // later references must find it.
        frame.writeRegion(BlockX, BlockY, BlockWidth, BlockHeight, [&](uint8_t* top, size_t pitch) {
            return DecodeTurboJPEG_RGB32Into(payload, top, pitch, BlockWidth, BlockHeight, jpeg_);
        });
        if (!frame.readBlock(ImageBlock(), BlockX, BlockY)) return;
    }
    addToCache();
}

void ImgDecode::prepareImageBlock() {
    imageBlockSize_ = size_t(uint64_t(BlockWidth) * BlockHeight * 4);
    if (!imageBlock_ || imageBlockCapacity_ < imageBlockSize_) {
        imageBlock_.reset();
        std::tie(imageBlock_, imageBlockCapacity_) = blockBuffer(imageBlockSize_);
    }
}

std::pair<std::unique_ptr<uint8_t[]>, size_t> ImgDecode::blockBuffer(size_t length) {
    if (const auto cache = cacheController()) {
        if (auto spare = cache->takeSpareBuffer(length); spare.data) return {std::move(spare.data), spare.length};
    }
    return {std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(length, 1)), length};
}

PixelBlock ImgDecode::ImageBlock() {
    return PixelBlock{std::span<uint8_t>(imageBlock_.get(), imageBlockSize_), BlockWidth, BlockHeight};
}

std::span<uint8_t> ImgDecode::staging(bool zeroed) {
    const size_t size = imageBlockSize_;
    if (zeroed) {
        staging_.assign(size, 0);
    } else {
        staging_.resize(size);
    }
    return staging_;
}

void ImgDecode::releaseLargeBuffers() {
    if (imageBlockCapacity_ > kKeptBufferBytes) {
        imageBlock_.reset();
        imageBlockCapacity_ = 0;
    }
    if (staging_.capacity() > kKeptBufferBytes) noxa::Bytes().swap(staging_);
}

void ImgDecode::decodeBlock(noxa::ByteView payload, bool selfContained) {
    const PixelBlock block = ImageBlock();
    const uint8_t format = imgFormat_;
    for (const PlainFormat& plain : kPlainFormats) {
        if (plain.format != format) continue;
        (selfContained ? plain.whole : plain.delta)(payload, block);
        canApplyBlock = true;
        return;
    }
    switch (format) {
    case kFormatRaw15: {
        // A whole block's payload longer than the block's words is cut; a
        // shorter one leaves the rest of the block black.
        const auto words = staging(selfContained);
        if (selfContained) {
            std::copy_n(payload.begin(), std::min(payload.size(), words.size()), words.begin());
        } else {
            ExpandDelta15(payload, words, block.count());
        }
        DecodeRaw15(words, block);
        canApplyBlock = true;
        break;
    }
    case kFormatRLE15:
    case kFormatRLE332: {
        const bool words16 = format == kFormatRLE15;
        const auto expanded = staging(selfContained);
        const uint64_t decoded =
            words16 ? VuRLE::RLEDecode16(payload, expanded) : VuRLE::RLEDecode8(payload, expanded);
        if (selfContained) {
            // A whole 15-bit block is drawn even when nothing decoded: its
            // staging is then all black.
            if (decoded == 0 && !words16) break;
            (words16 ? DecodeRaw15 : DecodeRaw332)(expanded, block);
        } else {
            // The run-length decoder counts what passed its buffer too: the
            // delta walk reads only what it wrote.
            if (decoded == 0) break;
            (words16 ? DecodeDelta15 : DecodeDelta332)(
                expanded.first(size_t(std::min<uint64_t>(decoded, expanded.size()))), block);
        }
        canApplyBlock = true;
        break;
    }
    case kFormatCached:
        decodeCached(payload);
        break;
    case kFormatJpeg32Full:
        // Delta blocks of this format are ignored.
        if (selfContained) decodeJpeg(payload);
        break;
    default:
        decodeJpeg(payload);
        break;
    }
}

void ImgDecode::decodeJpeg(noxa::ByteView payload) {
    const PixelBlock block = ImageBlock();
    const uint8_t format = imgFormat_;
    bool decoded = false;
    if (format >= kFormatJpeg15First && format <= kFormatJpeg15Last) {
        decoded = DecodeFullTurboJPEG_RGB15(payload, block, &jpeg_);
    } else if (format == kFormatJpegGray) {
        decoded = DecodeFullTurboJPEG_Gray(payload, block, &jpeg_);
    } else if (format == kFormatJpeg332) {
        decoded = DecodeFullTurboJPEG_332(payload, block, &jpeg_);
    } else if (format == kFormatJpeg12) {
        decoded = DecodeFullTurboJPEG_RGB12(payload, block, &jpeg_);
    } else if (format == kFormatJpeg32 || format == kFormatJpeg32Full) {
        decoded = DecodeFullTurboJPEG_RGB32(payload, block, &jpeg_);
    } else {
        // Any other format decodes nothing.
        return;
    }
    // A JPEG that could not be decoded still counts as drawn: the block
    // then keeps the frame's content (a failed full-colour decode may have
    // written part of it).
    if (!decoded) ImagePtr()->readBlock(block, BlockX, BlockY);
    canApplyBlock = true;
}

void ImgDecode::decodeCached(noxa::ByteView payload) {
    // A block drawn from the cache is not cached again.
    canAddToCache = false;
    if (payload.size() < 4) return;
    const uint32_t sequenceNumber = noxa::loadLE32(payload.data());
    const auto cache = cacheController();
    const auto cached = cache ? cache->getBlock(sequenceNumber) : nullptr;
    if (!cached || cached->blockDataLength == 0 || !cached->blockData) return;
    const size_t length = cached->blockDataLength;
    if (length > imageBlockSize_) {
        log::error(
            "ImgDecode::DecodeImagePacket - Cached block {} of {} bytes is larger than the block {}x{}, not "
            "drawn",
            sequenceNumber, length, BlockWidth, BlockHeight);
        return;
    }
    std::memcpy(imageBlock_.get(), cached->blockData.get(), length);
    canApplyBlock = true;
}

void ImgDecode::addToCache() {
    std::shared_ptr<CacheRenderController> cache;
    {
        std::lock_guard lock(cacheMutex_);
        if (!cacheController_) {
            // The cache may outlive this decoder for a moment (its timer,
            // a reply in flight): it reaches the session, not the decoder.
            cacheController_ = CacheRenderController::initWithImgDecoder(
                [delegate = theDelegate](const std::vector<uint32_t>& numbers) { sendFlushRequest(delegate, numbers); });
        }
        cache = cacheController_;
    }
    auto cached = std::make_shared<CacheImageBlock>();
    cached->sequenceNumber = SequenceNumber;
    cached->hit = 0;
    cached->lastHit = platform::Clock::shared()->wallNow();
    cached->blockWidth = BlockWidth;
    cached->blockHeight = BlockHeight;
    cached->blockDataLength = uint32_t(imageBlockSize_);
    if (imageBlockCapacity_ / 2 <= imageBlockSize_) {
        // The block buffer itself goes to the cache; the next block gets a
        // new one.
        cached->blockData = std::move(imageBlock_);
        imageBlockCapacity_ = 0;
    } else {
        cached->blockData = blockBuffer(imageBlockSize_).first;
        std::memcpy(cached->blockData.get(), imageBlock_.get(), imageBlockSize_);
    }
    cache->addBlockToCache(std::move(cached));
}

void ImgDecode::UpdateLastImageTime() {
    if (const auto delegate = theDelegate.lock()) delegate->UpdateLastImageTime();
}

void ImgDecode::sendFlushCacheRequest(const std::vector<uint32_t>& sequenceNumbers) {
    sendFlushRequest(theDelegate, sequenceNumbers);
}

void ImgDecode::sendFlushRequest(const std::weak_ptr<ImgDecodeDelegate>& delegate,
                                 const std::vector<uint32_t>& sequenceNumbers) {
    noxa::Bytes data(sequenceNumbers.size() * 4);
    for (size_t i = 0; i < sequenceNumbers.size(); ++i) noxa::storeLE32(data.data() + 4 * i, sequenceNumbers[i]);
    if (const auto held = delegate.lock()) held->sendFlushPacket(std::move(data));
}

void ImgDecode::processCacheFlushResponse(noxa::ByteView data) {
    if (const auto cache = cacheController()) cache->handleRequestBlocksRemoval(data);
}

void ImgDecode::disposeCache() {
    if (const auto cache = cacheController()) cache->destroyObject();
}

std::shared_ptr<FrameBuffer> ImgDecode::ImagePtr() const {
    std::lock_guard lock(frameMutex_);
    return imagePtr_;
}

std::shared_ptr<CacheRenderController> ImgDecode::cacheController() const {
    std::lock_guard lock(cacheMutex_);
    return cacheController_;
}

}  // namespace viewer
