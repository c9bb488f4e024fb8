#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace viewer {

// One recorded session event. The dispatcher owns the list of them and
// guards it with its lock; a copy carries no lock.
struct SessionEvent {
    // Queued, sent and waiting for the back end's confirmation, confirmed.
    static constexpr int32_t kQueued = 0;
    static constexpr int32_t kSent = 1;
    static constexpr int32_t kConfirmed = 2;

    int32_t EventType = 0;
    std::chrono::system_clock::time_point EventDate{};
    std::string EventTextValue;
    int32_t EventIntValue = 0;
    double EventDoubleValue = 0;
    std::chrono::system_clock::time_point EventDateTimeValue{};
    int32_t EventState = kQueued;
};

}  // namespace viewer
