#pragma once

#include <cstdint>
#include <string>

namespace viewer {

// One entry of the voice engine's device lists.
class AudioDevice {
public:
    static constexpr uint32_t kOutput = 1;
    static constexpr uint32_t kInput = 2;

    AudioDevice() = default;
    AudioDevice(std::string uid, std::string name, uint32_t type)
        : DeviceType(type), DeviceUID(std::move(uid)), DeviceName(std::move(name)) {}

    // 1 output, 2 input.
    uint32_t DeviceType = 0;
    // The sound system's persistent identifier of the device.
    std::string DeviceUID;
    std::string DeviceName;

    bool operator==(const AudioDevice&) const = default;
};

}  // namespace viewer
