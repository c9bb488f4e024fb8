#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/screen/FrameRect.h"
#include "viewer/screen/PixelCodecs.h"

namespace viewer {

// The whole remote image: width × height pixels of 4 bytes (red, green,
// blue, alpha), rows contiguous, row 0 the top row. A new buffer is black
// and fully transparent (all zero). Its size never changes: a new image
// size is a new buffer.
//
// Threads: one writer, the screen decoder on its queue "rd", and any number
// of readers (drawing, screenshots, previews, the recorder) on any thread.
// The writer changes pixels only under the exclusive lock, one whole block
// at a time, and notes where it wrote; readers hold the shared lock for as long as they look at the
// pixels, so a reader never sees a block half written. The writer reads its
// own pixels without the lock: nobody else writes them.
class FrameBuffer {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    FrameBuffer(uint32_t width, uint32_t height);

    // More written rectangles than this between two `takeChanges` are
    // merged into the one rectangle around them.
    static constexpr size_t kMaxChanges = 32;

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // Readers: `reader(pixels)` runs under the shared lock; the view is
    // valid during the call only.
    template <typename Reader>
    void read(Reader&& reader) const {
        std::shared_lock lock(mutex_);
        reader(noxa::ByteView(pixels_.get(), size_));
    }
    // A copy of the pixels, for a reader that keeps them.
    noxa::Bytes copyPixels() const;

    // The writer: copies the frame's content under the block at (x, y) into
    // `block` (`CopyFrameToBlock`), and lays `block` over the frame
    // (`CopyBlockToFrame`). False, with nothing copied, when the block does
    // not fit the frame.
    bool readBlock(PixelBlock block, uint32_t x, uint32_t y) const;
    bool writeBlock(PixelBlock block, uint32_t x, uint32_t y);
    // The writer, drawing a block's pixels in place: `writer(top, pitch)`
    // runs under the exclusive lock with the frame's pixel at the block's
    // top-left corner and the frame's row length in bytes, and answers
    // whether it drew. False, with the writer not called, when the block
    // (`width` × `height` at (x, y), y counting from the bottom) does not
    // fit the frame or is empty.
    template <typename Writer>
    bool writeRegion(uint32_t x, uint32_t y, uint32_t width, uint32_t height, Writer&& writer) {
        if (width == 0 || height == 0 || !blockFitsImage(x, y, width, height, width_, height_)) return false;
        const size_t pitch = size_t(width_) * 4;
        const uint32_t topRow = height_ - y - height;
        uint8_t* top = pixels_.get() + size_t(topRow) * pitch + size_t(x) * 4;
        std::unique_lock lock(mutex_);
        noteChange({x, topRow, width, height});
        return writer(top, pitch);
    }

    // Where the frame was written since the last call, row 0 the top row;
    // a new buffer's first call answers the whole frame, a call with nothing
    // written none. Any thread, but one taker (the draw loop's frame copier):
    // a second would see only what the first left.
    std::vector<FrameRect> takeChanges();

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };

    // Under the exclusive lock.
    void noteChange(FrameRect rect);

    const uint32_t width_;
    const uint32_t height_;
    const size_t size_;
    mutable std::shared_mutex mutex_;  // guards writes to the pixels
    // Zeroed by the allocator: a large buffer costs nothing until drawn on.
    const std::unique_ptr<uint8_t, Free> pixels_;
    // Guarded by mutex_, exclusive.
    std::vector<FrameRect> changes_;
};

}  // namespace viewer
