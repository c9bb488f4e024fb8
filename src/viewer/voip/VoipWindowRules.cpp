/*
 * Pure helpers for the call window, with no widgets: the meter's show-and-decay tick, the title,
 * the mute image names and the device menu geometry.
 */
#include "viewer/voip/VoipWindowRules.h"

#include <algorithm>

namespace viewer::VoipWindowRules {

std::optional<int32_t> meterTick(MeterSide& side) {
    std::optional<int32_t> shown;
    if (side.level >= 0 && side.level <= 100) shown = side.level;
    // The shown value is taken before the decay. Example: level 50 with no new level shows 50 and
    // becomes trunc(45.0) = 45; level 5 becomes 4.
    if (!side.updated) side.level = int32_t(double(side.level) * 0.9);
    side.updated = false;
    return shown;
}

std::optional<std::string> windowTitle(const std::string& voipCallText, const std::string& requestID) {
    if (requestID.empty()) return std::nullopt;
    return voipCallText + " - #" + requestID;
}

const char* microphoneImage(bool muted) { return muted ? "btn-mic-inactive" : "btn-mic-active"; }

const char* speakerImage(bool muted) { return muted ? "btn-speaker-inactive" : "btn-speaker-active"; }

DeviceMenuLayout deviceMenuLayout(const std::vector<int32_t>& nameWidths) {
    DeviceMenuLayout layout;
    if (nameWidths.empty()) return layout;
    // Example: widths 80 and 120 give a 130 by 40 menu with rows at y 0 and 20, each 130 wide.
    layout.width = *std::max_element(nameWidths.begin(), nameWidths.end()) + kDeviceMenuMargin;
    layout.height = kDeviceRowHeight * int32_t(nameWidths.size());
    for (size_t i = 0; i < nameWidths.size(); ++i) {
        layout.rows.push_back({0, kDeviceRowHeight * int32_t(i), layout.width, kDeviceRowHeight});
    }
    return layout;
}

}  // namespace viewer::VoipWindowRules
