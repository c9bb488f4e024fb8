#include "viewer/screen/FrameBuffer.h"

#include <mutex>
#include <new>

namespace viewer {

namespace {

uint8_t* allocateZeroed(size_t size) {
    // calloc(0) may answer null; one byte keeps "no memory" unambiguous.
    auto* pixels = static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    if (!pixels) throw std::bad_alloc();
    return pixels;
}

}  // namespace

FrameBuffer::FrameBuffer(uint32_t width, uint32_t height)
    : width_(width), height_(height), size_(size_t(uint64_t(width) * height * 4)), pixels_(allocateZeroed(size_)) {}

noxa::Bytes FrameBuffer::copyPixels() const {
    std::shared_lock lock(mutex_);
    return noxa::Bytes(pixels_.get(), pixels_.get() + size_);
}

bool FrameBuffer::readBlock(PixelBlock block, uint32_t x, uint32_t y) const {
    return CopyFrameToBlock(noxa::ByteView(pixels_.get(), size_), block, x, y, width_, height_);
}

bool FrameBuffer::writeBlock(PixelBlock block, uint32_t x, uint32_t y) {
    std::unique_lock lock(mutex_);
    return CopyBlockToFrame(block, std::span<uint8_t>(pixels_.get(), size_), x, y, width_, height_);
}

}  // namespace viewer
