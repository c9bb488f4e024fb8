/*
 * Turns the agent's endpoint list into selector rows and builds the driver help address. Each
 * device becomes one row, in list order. Its display name is extended with translated marks, and
 * its identifier is kept as it came, so a chosen row maps straight back to an endpoint.
 */
#include "viewer/remoteaudio/RemoteAudioSelectorRows.h"

namespace viewer {

RemoteAudioSelectorRows remoteAudioSelectorRows(const std::vector<NoxaRemoteAudioDevice>& devices,
                                                const std::optional<std::string>& endpointID,
                                                const std::function<std::string(const std::string& key)>& language) {
    RemoteAudioSelectorRows rows;
    for (const auto& device : devices) {
        std::vector<std::string> marks;
        if (endpointID && device.deviceId == *endpointID) {
            marks.push_back(language("Selected"));
            // The row's index is the count of rows before its push; if several devices share the
            // chosen identifier, the last one wins.
            rows.selectedRow = rows.endpoints.size();
        }
        if (device.isDefault) marks.push_back(language("Default"));
        std::string name = device.name;
        if (!marks.empty()) {
            // A space apart from the name, as marks after a name read.
            name += " (";
            // Example: with language returning keys unchanged, a selected default device named
            // Speakers reads "Speakers (Selected, Default)".
            for (size_t i = 0; i < marks.size(); ++i) name += (i ? ", " : "") + marks[i];
            name += ")";
        }
        rows.endpoints.push_back({std::move(name), device.deviceId});
    }
    return rows;
}

std::string remoteAudioDriverHelpAddress(std::string_view helpSite, std::string_view productCode) {
    std::string site(helpSite);
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site + "/st/agent/mac_remote_audio_driver.html?I=" + std::string(productCode);
}

std::string remoteAudioHelpProductCode(bool isDeviceManagement, bool isRemoteSupport,
                                       std::string_view remoteSupportCode) {
    if (isDeviceManagement) return "HF";
    if (isRemoteSupport) return std::string(remoteSupportCode);
    return {};
}

}  // namespace viewer
