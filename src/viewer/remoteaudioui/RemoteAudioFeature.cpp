#include "viewer/remoteaudioui/RemoteAudioFeature.h"

#include "viewer/remoteaudio/RemoteAudioSession.h"
#include "viewer/remoteaudioui/NoxaRemoteAudioSelector.h"

namespace viewer {

RemoteAudioFeature::RemoteAudioFeature(Services services) : services_(std::move(services)) {}

std::vector<SessionMenuEntry> RemoteAudioFeature::menuEntries() const {
    return {{.identifier = kRemoteAudioMenuEntry,
             .onChoose = [this] { toggleRemoteAudio(); },
             .isOn = [this] { return remoteAudioRunning(); }},
            {.identifier = kRemoteAudioEndpointMenuEntry,
             .onChoose = [this] { chooseEndpoint(); },
             .isOn = [this] { return remoteAudioRunning(); }}};
}

void RemoteAudioFeature::toggleRemoteAudio() const {
    const auto session = services_.session ? services_.session() : nullptr;
    if (!session) return;
    if (session->remoteAudioIsRunning()) {
        session->remoteAudioStop();
        return;
    }
    // The warning first; remote audio starts all the same.
    if (services_.missingCaptureDriver && services_.missingCaptureDriver()) {
        auto* warning = new NoxaRemoteAudioInfoWindow(services_.language,
                                                      services_.helpAddress ? services_.helpAddress() : "",
                                                      services_.window ? services_.window() : nullptr);
        warning->showFormOverWindow(services_.window ? services_.window() : nullptr);
    }
    session->remoteAudioStart(std::nullopt);
}

bool RemoteAudioFeature::remoteAudioRunning() const {
    const auto session = services_.session ? services_.session() : nullptr;
    return session && session->remoteAudioIsRunning();
}

void RemoteAudioFeature::chooseEndpoint() const {
    const auto session = services_.session ? services_.session() : nullptr;
    if (!session || !session->remoteAudioIsRunning()) return;
    auto* selector =
        new NoxaRemoteAudioSelector(session, services_.language, services_.window ? services_.window() : nullptr);
    selector->showFormOverWindow(services_.window ? services_.window() : nullptr);
}

}  // namespace viewer
