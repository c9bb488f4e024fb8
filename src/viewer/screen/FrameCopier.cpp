/*
 * Turns the frame buffer's change lists into finished frames. Each kept frame records the
 * rectangles it has missed since it was last brought up to date, or that it must be copied whole.
 * next picks a kept frame that only the copier holds and copies those rectangles from the buffer
 * under its shared lock. When every kept frame is in use, it makes a new frame and keeps it only
 * while fewer than kKeptFrames are kept.
 */
#include "viewer/screen/FrameCopier.h"

#include <atomic>
#include <cstring>

namespace viewer {

std::shared_ptr<const ScreenFrame> FrameCopier::next(const std::shared_ptr<FrameBuffer>& buffer) {
    if (!buffer) return nullptr;
    // Taken on every call, so this copier is the only taker the buffer's changes go to.
    std::vector<FrameRect> changes = buffer->takeChanges();
    // Compared by pointer: a new FrameBuffer (for example after a size change) counts as a new
    // source even at the same size.
    const bool newSource = buffer != source_;
    if (!newSource && changes.empty()) return nullptr;
    source_ = buffer;
    for (Kept& kept : kept_) {
        // A frame that would miss more than kMaxChanges rectangles, or any frame after a source
        // change, falls back to a whole copy rather than a long list.
        if (newSource || kept.behind.size() + changes.size() > FrameBuffer::kMaxChanges) {
            kept.wholeBehind = true;
            kept.behind.clear();
        } else if (!kept.wholeBehind) {
            kept.behind.insert(kept.behind.end(), changes.begin(), changes.end());
        }
    }
    Kept* free = nullptr;
    for (Kept& kept : kept_) {
        // A count of 1 means only kept_ holds the frame, so no view is still painting from it.
        if (kept.frame.use_count() == 1) {
            free = &kept;
            break;
        }
    }
    Kept made;
    if (!free) {
        made.frame = std::make_shared<ScreenFrame>();
        if (kept_.size() < kKeptFrames) {
            kept_.push_back(std::move(made));
            free = &kept_.back();
        } else {
            // `made` is local, but its frame is returned as a shared_ptr and outlives the call; it
            // is never reused.
            free = &made;
        }
    }
    // The view let go of the frame on another thread: see its last reads
    // before writing.
    std::atomic_thread_fence(std::memory_order_acquire);
    bringUpToDate(*free, *buffer);
    // For a new source, the changed list is empty and the frame is a whole new image.
    free->frame->changed = newSource ? std::vector<FrameRect>{} : std::move(changes);
    return free->frame;
}

void FrameCopier::bringUpToDate(Kept& kept, const FrameBuffer& buffer) {
    ScreenFrame& frame = *kept.frame;
    const size_t pitch = size_t(buffer.width()) * 4;
    // A frame of another size cannot take rectangle copies, so it is copied whole and resized by
    // assign.
    if (frame.width != buffer.width() || frame.height != buffer.height()) kept.wholeBehind = true;
    buffer.read([&](noxa::ByteView pixels) {
        if (kept.wholeBehind) {
            frame.width = buffer.width();
            frame.height = buffer.height();
            frame.pixels.assign(pixels.begin(), pixels.end());
            return;
        }
        for (const FrameRect& rect : kept.behind) {
            // The buffer made these rectangles inside itself.
            for (uint32_t row = rect.y; row < rect.y + rect.height; ++row) {
                // The frame and the buffer have the same width, so one byte offset addresses the
                // same pixel in both.
                const size_t offset = row * pitch + size_t(rect.x) * 4;
                std::memcpy(frame.pixels.data() + offset, pixels.data() + offset, size_t(rect.width) * 4);
            }
        }
    });
    kept.behind.clear();
    kept.wholeBehind = false;
}

}  // namespace viewer
