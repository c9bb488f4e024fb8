#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace viewer {

// Where session events are recorded for the back end (the session events
// dispatcher implements it).
class SessionEventSink {
public:
    virtual ~SessionEventSink() = default;

    // Schedules the sending; nothing is sent before.
    virtual void start() = 0;
    virtual void addEvent(uint32_t event, const std::string& textValue, int64_t intValue, double doubleValue,
                          std::chrono::system_clock::time_point dateTimeValue) = 0;
    // Stops taking events and sends the pending ones; when `final`, the
    // process ends after the last post.
    virtual void stop(bool final) = 0;
    // Whether events wait to be sent.
    virtual bool HasPendingEventsToSend() { return false; }
    // The summary of the session's events for the close report; none while
    // no events were recorded.
    virtual std::optional<std::string> sessionEventSummary() { return std::nullopt; }
};

}  // namespace viewer
