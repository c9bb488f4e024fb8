// The agent's list of its audio endpoints, read as the remote-audio module
// reads it; what the reader keeps is written and read again unchanged.
//
// Input: the list's XML text.

#include "FuzzTarget.h"
#include "viewer/remoteaudio/RemoteAudioMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto devices = viewer::readRemoteAudioEndpoints(fuzz::textOf({data, size}));
    if (!devices) return 0;
    for (const auto& device : *devices) {
        // A name is either empty or the decoded UTF-8 text itself.
        const auto again = viewer::readRemoteAudioEndpoints(viewer::encodeRemoteAudioEndpoints({device}));
        fuzz::check(again && again->size() == 1, "a written endpoint reads back as one");
        fuzz::check(again->front().name == device.name, "a written name reads back unchanged");
        fuzz::check(again->front().isDefault == device.isDefault, "the default mark reads back unchanged");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto text = [](const std::vector<viewer::NoxaRemoteAudioDevice>& devices) {
        const std::string xml = viewer::encodeRemoteAudioEndpoints(devices);
        return noxa::Bytes(xml.begin(), xml.end());
    };
    return {
        {"two_endpoints", text({{.isDefault = true, .deviceId = "aWQx", .name = "Speakers", .mode = 0},
                                {.isDefault = false, .deviceId = "aWQy", .name = "Kopfhörer – Büro", .mode = 3}})},
        {"empty", text({})},
        {"bare_endpoint", noxa::Bytes(noxa::bytesOf("<endpoints><endpoint/></endpoints>").begin(),
                                      noxa::bytesOf("<endpoints><endpoint/></endpoints>").end())},
    };
}
