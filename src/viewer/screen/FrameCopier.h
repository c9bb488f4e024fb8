#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "viewer/screen/FrameBuffer.h"
#include "viewer/screen/ImageFlowWindow.h"

namespace viewer {

// Makes the frames the view shows from the frame buffer, copying only what
// the decoder wrote since the last frame: it keeps a few frames and brings
// one that nobody else holds any more up to date, rectangle by rectangle.
// A frame once handed over never changes (the view paints from it while
// the next one is made), so a frame still held elsewhere is not reused.
//
// Threads: one thread at a time (the draw worker).
class FrameCopier {
public:
    // Frames kept for reuse; when all are held elsewhere, a new one is made
    // and not kept.
    static constexpr size_t kKeptFrames = 3;

    // The frame to show now, or none when nothing changed since the last
    // one (same buffer, nothing written). A new buffer gives a whole frame.
    std::shared_ptr<const ScreenFrame> next(const std::shared_ptr<FrameBuffer>& buffer);

private:
    struct Kept {
        std::shared_ptr<ScreenFrame> frame;
        // What the frame lacks: these rectangles, or everything.
        std::vector<FrameRect> behind;
        bool wholeBehind = true;
    };

    static void bringUpToDate(Kept& kept, const FrameBuffer& buffer);

    std::shared_ptr<FrameBuffer> source_;
    std::vector<Kept> kept_;
};

}  // namespace viewer
