/*
 * Holds the remote image in one zeroed allocation. writeBlock and writeRegion change it under the
 * exclusive lock and note the rectangles they wrote. noteChange keeps at most kMaxChanges
 * rectangles before merging them into one. takeChanges hands the list out and leaves it empty, so
 * every write shows up in exactly one taken list.
 */
#include "viewer/screen/FrameBuffer.h"

#include <algorithm>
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
    : width_(width),
      height_(height),
      size_(size_t(uint64_t(width) * height * 4)),
      pixels_(allocateZeroed(size_)),
      changes_{FrameRect{0, 0, width, height}} {}

noxa::Bytes FrameBuffer::copyPixels() const {
    std::shared_lock lock(mutex_);
    return noxa::Bytes(pixels_.get(), pixels_.get() + size_);
}

bool FrameBuffer::readBlock(PixelBlock block, uint32_t x, uint32_t y) const {
    return CopyFrameToBlock(noxa::ByteView(pixels_.get(), size_), block, x, y, width_, height_);
}

bool FrameBuffer::writeBlock(PixelBlock block, uint32_t x, uint32_t y) {
    std::unique_lock lock(mutex_);
    if (!CopyBlockToFrame(block, std::span<uint8_t>(pixels_.get(), size_), x, y, width_, height_)) return false;
    // The block's y counts from the bottom and FrameRect's from the top. Example: in a 1080-row
    // frame, a 64-row block at y 0 covers top rows 1016 to 1079.
    if (block.width != 0 && block.height != 0) noteChange({x, height_ - y - block.height, block.width, block.height});
    return true;
}

void FrameBuffer::noteChange(FrameRect rect) {
    // A rectangle lying inside one already noted adds nothing.
    for (const FrameRect& known : changes_) {
        if (rect.x >= known.x && rect.y >= known.y && rect.x + rect.width <= known.x + known.width &&
            rect.y + rect.height <= known.y + known.height) {
            return;
        }
    }
    if (changes_.size() < kMaxChanges) {
        changes_.push_back(rect);
        return;
    }
    // The list is full: the new rectangle and all the noted ones are merged into their bounding
    // box, so later writes inside it are dropped by the test above.
    uint32_t left = rect.x, top = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
    for (const FrameRect& known : changes_) {
        left = std::min(left, known.x);
        top = std::min(top, known.y);
        right = std::max(right, known.x + known.width);
        bottom = std::max(bottom, known.y + known.height);
    }
    changes_.assign(1, FrameRect{left, top, right - left, bottom - top});
}

std::vector<FrameRect> FrameBuffer::takeChanges() {
    std::vector<FrameRect> taken;
    std::unique_lock lock(mutex_);
    // The swap leaves changes_ empty for the next round of writes.
    taken.swap(changes_);
    return taken;
}

}  // namespace viewer
