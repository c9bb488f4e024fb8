#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Clock.h"

namespace viewer {

// The viewer's own processor use, in percent of one processor (it may pass
// 100 on several processors), for the frame-rate controller.
class ProcessorUse {
public:
    virtual ~ProcessorUse() = default;
    // The use since the previous sample; nothing when it cannot be measured
    // (the first sample, an unreadable source).
    virtual std::optional<double> sample() = 0;
};

// Reads the process's user and system time from /proc/self/stat. A lifetime
// average would hardly move in a long session, so each sample covers the
// time since the one before.
//
// Threads: one caller at a time.
class ProcStatProcessorUse final : public ProcessorUse {
public:
    std::optional<double> sample() override;

private:
    std::optional<uint64_t> lastTicks_;
    platform::SteadyTime lastTime_{};
};

// The user plus system time, in clock ticks, of a /proc/<pid>/stat line;
// nothing when the line does not have them.
std::optional<uint64_t> processorTicksOfStat(std::string_view stat);

}  // namespace viewer
