#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/remoteaudio/RemoteAudioMessages.h"

namespace viewer {

// One row of the endpoint selector: its display text and the endpoint's
// identifier as it came in the list.
struct NoxaAudioEndpointInfo {
    std::string name;
    std::string endpointID;
    bool operator==(const NoxaAudioEndpointInfo&) const = default;
};

struct RemoteAudioSelectorRows {
    std::vector<NoxaAudioEndpointInfo> endpoints;
    // The row of the chosen endpoint; none when no row is it.
    std::optional<size_t> selectedRow;
};

// The selector's rows for an endpoint list and the chosen endpoint: each
// name followed by its marks in parentheses, "Selected" before "Default".
RemoteAudioSelectorRows remoteAudioSelectorRows(const std::vector<NoxaRemoteAudioDevice>& devices,
                                                const std::optional<std::string>& endpointID,
                                                const std::function<std::string(const std::string& key)>& language);

// The help page about the remote computer's audio capture driver, with the
// flavour's product code as its "I" query value (empty for none).
std::string remoteAudioDriverHelpAddress(std::string_view helpSite, std::string_view productCode);

// The product code of the launch flavour (`CommunicationManager`'s
// numbers) for the help site: "HF" for device management, the configured
// code for the remote-support flavour, else empty.
std::string remoteAudioHelpProductCode(bool isDeviceManagement, bool isRemoteSupport,
                                       std::string_view remoteSupportCode);

}  // namespace viewer
