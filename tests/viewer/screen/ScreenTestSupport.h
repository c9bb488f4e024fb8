#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures/screen/ScreenBlockEncoder.h"
#include "viewer/screen/ImgDecode.h"

namespace test::screen {

// The pixel at `index` of a block buffer, as "r,g,b,a".
inline std::string pixelText(const uint8_t* p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// Whether two pictures match pixel for pixel; names the first difference.
inline ::testing::AssertionResult samePicture(const Picture& expected, const Picture& actual) {
    if (expected.width != actual.width || expected.height != actual.height) {
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", expected "
                                             << expected.width << "x" << expected.height;
    }
    for (uint64_t i = 0; i < expected.count(); ++i) {
        if (std::memcmp(expected.at(i), actual.at(i), 4) != 0) {
            return ::testing::AssertionFailure()
                   << "pixel " << i << " (x " << i % expected.width << ", row " << i / expected.width
                   << " from the bottom) is " << pixelText(actual.at(i)) << ", expected " << pixelText(expected.at(i));
        }
    }
    return ::testing::AssertionSuccess();
}

// The frame's pixels under a block at (x, y), in the block-buffer layout
// (row 0 the bottom row): block row i is frame row height - y - 1 - i.
inline Picture frameRegion(const viewer::FrameBuffer& frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    Picture region;
    region.width = width;
    region.height = height;
    region.pixels.resize(size_t(width) * height * 4);
    frame.read([&](noxa::ByteView pixels) {
        for (uint32_t i = 0; i < height; ++i) {
            const size_t frameRow = size_t(frame.height()) - y - 1 - i;
            std::memcpy(region.pixels.data() + size_t(i) * width * 4,
                        pixels.data() + (frameRow * frame.width() + x) * 4, size_t(width) * 4);
        }
    });
    return region;
}

inline Picture wholeFrame(const viewer::FrameBuffer& frame) {
    return frameRegion(frame, 0, 0, frame.width(), frame.height());
}

// The session side of a decoder: counts the image stamps, answers block
// cache support as told and keeps the flush requests.
class FakeScreenSession : public viewer::ImgDecodeDelegate {
public:
    void UpdateLastImageTime() override { ++imageTimes; }
    bool SupportsBitmapCache() override { return supportsCache; }
    void sendFlushPacket(noxa::Bytes data) override {
        std::lock_guard lock(mutex);
        flushes.push_back(std::move(data));
    }

    std::atomic<int> imageTimes{0};
    std::atomic<bool> supportsCache{true};
    std::mutex mutex;
    std::vector<noxa::Bytes> flushes;
};

}  // namespace test::screen
