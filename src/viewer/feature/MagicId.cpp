/*
 * Turns the installed clock's wall time into a 17-digit GMT id, and moves it past the last id
 * given out, under a process-wide mutex, so no two calls in the process return the same text.
 */
#include "viewer/feature/MagicId.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/Clock.h"

namespace viewer {

std::string genMagicId() {
    static std::mutex mutex;
    static int64_t lastMilliseconds = 0;
    const auto now = platform::Clock::shared()->wallNow();
    int64_t milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    {
        std::lock_guard lock(mutex);
        // If the last id was 1000 ms and the clock reads 1000 again, or earlier after stepping
        // back, this gives 1001.
        milliseconds = std::max(milliseconds, lastMilliseconds + 1);
        lastMilliseconds = milliseconds;
    }
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(milliseconds % 1000));
    return text;
}

}  // namespace viewer
