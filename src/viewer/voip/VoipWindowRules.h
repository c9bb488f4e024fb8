#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

// The call window's decisions, apart from its widgets.
namespace VoipWindowRules {

// The meter ticks ten times a second.
inline constexpr int32_t kMeterIntervalMs = 100;

// One side's meter between two ticks: the last level and whether a new one
// arrived since the previous tick.
struct MeterSide {
    int32_t level = 0;
    bool updated = false;
};

// One tick of a side: the value to show (none when the level lies outside
// 0 to 100); a side without a new level decays to trunc(level × 0.9).
std::optional<int32_t> meterTick(MeterSide& side);

// "voip_call" text, " - #" and the request ID; none for an empty ID (the
// window keeps its own title).
std::optional<std::string> windowTitle(const std::string& voipCallText, const std::string& requestID);

// The image names of the two mute buttons.
const char* microphoneImage(bool muted);
const char* speakerImage(bool muted);

// A device menu: one 20-point row per device, as wide as the widest name
// plus 10.
struct DeviceMenuLayout {
    struct Row {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Row> rows;
};
inline constexpr int32_t kDeviceRowHeight = 20;
inline constexpr int32_t kDeviceMenuMargin = 10;
// From the measured widths of the names, in list order; empty for none.
DeviceMenuLayout deviceMenuLayout(const std::vector<int32_t>& nameWidths);

}  // namespace VoipWindowRules

}  // namespace viewer
