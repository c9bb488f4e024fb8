#pragma once

// What the screen benchmarks share: the decoder's session stand-in and the
// thread's processor clock.

#include <time.h>

#include "noxautils/Bytes.h"
#include "viewer/screen/ImgDecode.h"

namespace screenbench {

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
