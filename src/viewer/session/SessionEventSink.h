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
    // The summary of the session's events for the close report; none (or a
    // blank text) when there is nothing to report.
    virtual std::optional<std::string> sessionEventSummary() { return std::nullopt; }
    // Whether the back end takes network-statistics events; whoever records
    // them asks first.
    virtual bool SendNetworkStatisticsEvents() { return false; }
    // Figures of the session's summary that are not events: the remote
    // keyboard layout's name (an empty one keeps the last) and each new
    // remote image size.
    virtual void AddRemoteKeyboardLayout(const std::string& /*layout*/) {}
    virtual void AddNewResolution(uint32_t /*width*/, uint32_t /*height*/) {}
};

}  // namespace viewer
