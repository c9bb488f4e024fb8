#pragma once

// What the screen benchmarks share: the screen they replay, the decoder's
// session stand-in and the thread's processor clock.

#include <time.h>

#include <cstdint>
#include <cstring>

#include "fixtures/screen/ScreenBlockEncoder.h"
#include "noxautils/Bytes.h"
#include "viewer/screen/ImgDecode.h"

namespace screenbench {

// A 1080p screen in JPEG tiles of 240 × 180.
inline constexpr uint32_t kWidth = 1920;
inline constexpr uint32_t kHeight = 1080;
inline constexpr uint32_t kTileWidth = 240;
inline constexpr uint32_t kTileHeight = 180;

// A region of `picture` as a block picture (row 0 the bottom row of the
// block; y counts from the image's bottom).
inline test::screen::Picture regionOf(const test::screen::Picture& picture, uint32_t x, uint32_t y, uint32_t width,
                                      uint32_t height) {
    test::screen::Picture block = test::screen::flatPicture(width, height, 0, 0, 0);
    for (uint32_t row = 0; row < height; ++row) {
        std::memcpy(block.pixels.data() + size_t(row) * width * 4,
                    picture.pixels.data() + ((size_t(y) + row) * picture.width + x) * 4, size_t(width) * 4);
    }
    return block;
}

// The decoder's session: the agent has the block cache or not; flush
// requests go nowhere.
class CachingSession : public viewer::ImgDecodeDelegate {
public:
    explicit CachingSession(bool blockCache = true) : blockCache_(blockCache) {}
    void UpdateLastImageTime() override {}
    bool SupportsBitmapCache() override { return blockCache_; }
    void sendFlushPacket(noxa::Bytes) override {}

private:
    const bool blockCache_;
};

// Processor time of this thread: on a shared machine the wall clock also
// counts the time other programs had the core.
inline double cpuNow() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace screenbench
