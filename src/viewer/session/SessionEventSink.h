#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace viewer {

// Where session events are recorded for the back end (the session events
// dispatcher implements it).
class SessionEventSink {
public:
    virtual ~SessionEventSink() = default;

    virtual void addEvent(uint32_t event, const std::string& textValue, int64_t intValue, double doubleValue,
                          std::chrono::system_clock::time_point dateTimeValue) = 0;
};

}  // namespace viewer
