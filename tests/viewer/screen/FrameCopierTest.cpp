#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/screen/FrameBuffer.h"
#include "viewer/screen/FrameCopier.h"

namespace {

using noxa::Bytes;
using viewer::FrameBuffer;
using viewer::FrameCopier;
using viewer::FrameRect;

// A block of one value at (x, y), y counting from the bottom.
void paint(FrameBuffer& frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t value) {
    Bytes pixels(size_t(width) * height * 4, value);
    ASSERT_TRUE(frame.writeBlock({pixels, width, height}, x, y));
}

TEST(FrameBufferChanges, ANewBufferIsChangedEverywhereThenOnlyWhereWritten) {
    FrameBuffer frame(64, 32);
    EXPECT_EQ(frame.takeChanges(), (std::vector<FrameRect>{{0, 0, 64, 32}}));
    EXPECT_TRUE(frame.takeChanges().empty());
    paint(frame, 8, 0, 16, 4, 1);  // the bottom rows: top row 28
    paint(frame, 10, 1, 4, 2, 2);  // inside the first: not noted again
    ASSERT_TRUE(frame.writeRegion(40, 20, 8, 12, [](uint8_t*, size_t) { return true; }));
    EXPECT_EQ(frame.takeChanges(), (std::vector<FrameRect>{{8, 28, 16, 4}, {40, 0, 8, 12}}));
    // A block outside the frame is refused and changes nothing.
    Bytes pixels(16 * 4, 0);
    EXPECT_FALSE(frame.writeBlock({pixels, 4, 4}, 62, 0));
    EXPECT_TRUE(frame.takeChanges().empty());
}

TEST(FrameBufferChanges, ManyRectanglesMergeIntoTheOneAroundThem) {
    FrameBuffer frame(400, 10);
    frame.takeChanges();
    for (uint32_t i = 0; i <= FrameBuffer::kMaxChanges; ++i) paint(frame, 2 + i * 10, 3, 2, 2, uint8_t(i));
    EXPECT_EQ(frame.takeChanges(), (std::vector<FrameRect>{{2, 5, 10 * FrameBuffer::kMaxChanges + 2, 2}}));
}

Bytes pixelsOf(const FrameBuffer& frame) { return frame.copyPixels(); }

TEST(FrameCopier, HandsTheWholeFrameThenNothingOrWhatChanged) {
    auto buffer = std::make_shared<FrameBuffer>(32, 16);
    paint(*buffer, 0, 0, 32, 16, 9);
    FrameCopier copier;
    auto first = copier.next(buffer);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->changed.empty()) << "a new buffer: the whole frame";
    EXPECT_EQ(first->pixels, pixelsOf(*buffer));
    EXPECT_FALSE(copier.next(buffer)) << "nothing written, nothing handed over";

    // While the view holds the first frame, the next one is another, and
    // the one held never changes.
    const Bytes held = first->pixels;
    paint(*buffer, 4, 4, 8, 4, 200);
    auto second = copier.next(buffer);
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->changed, (std::vector<FrameRect>{{4, 8, 8, 4}}));
    EXPECT_EQ(second->pixels, pixelsOf(*buffer));
    EXPECT_EQ(first->pixels, held);

    // Frames let go of are reused and brought up to date with everything
    // they missed, over several rounds and the odd frame kept back.
    std::vector<std::shared_ptr<const viewer::ScreenFrame>> keptBack;
    for (uint8_t round = 0; round < 12; ++round) {
        paint(*buffer, round % 7 * 3, round % 5 * 2, 5, 3, uint8_t(round * 17));
        first = copier.next(buffer);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->pixels, pixelsOf(*buffer)) << int(round);
        if (round % 4 == 0) keptBack.push_back(first);
    }
    // Each frame kept back still shows the picture of its own round.
    std::vector<Bytes> snapshots;
    for (const auto& frame : keptBack) snapshots.push_back(frame->pixels);
    paint(*buffer, 0, 0, 32, 16, 1);
    ASSERT_TRUE(copier.next(buffer));
    for (size_t i = 0; i < keptBack.size(); ++i) EXPECT_EQ(keptBack[i]->pixels, snapshots[i]);

    // A new buffer (a new image size) is a whole frame again.
    auto resized = std::make_shared<FrameBuffer>(8, 8);
    auto third = copier.next(resized);
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->changed.empty());
    EXPECT_EQ(third->width, 8u);
    EXPECT_EQ(third->pixels, pixelsOf(*resized));
}

}  // namespace
