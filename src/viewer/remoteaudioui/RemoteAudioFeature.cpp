/*
 * Wires remote audio into the session window. It offers two menu entries, one that toggles remote
 * audio and one that opens the endpoint selector, plus a notice when the stream cannot be played.
 * Each service is a std::function tested before every call. A missing one yields no session or
 * window, the key as its own text, or an empty help address. The constructor registers an observer
 * that posts to the main queue. The destructor clears the observer's feature pointer, so a notice
 * already posted after the feature is gone does nothing.
 */
#include "viewer/remoteaudioui/RemoteAudioFeature.h"

#include "platform/MainQueue.h"
#include "viewer/remoteaudio/RemoteAudioOutputCheck.h"
#include "viewer/remoteaudio/RemoteAudioSession.h"
#include "viewer/remoteaudioui/NoxaRemoteAudioSelector.h"
#include "viewer/widgets/VuDialog.h"

namespace viewer {

namespace {

// Hears on the module's queue that its stream cannot be heard, and has the
// feature say so on the main queue while the feature lives. `feature_` is
// read and cleared on the main thread only.
class CannotPlayObserver final : public NoxaRemoteAudioObserver,
                                 public std::enable_shared_from_this<CannotPlayObserver> {
public:
    explicit CannotPlayObserver(const RemoteAudioFeature* feature) : feature_(feature) {}

    void remoteAudioListUpdated(const std::shared_ptr<NoxaRemoteAudio>&) override {}
    void remoteAudioCannotPlay(const std::shared_ptr<NoxaRemoteAudio>&) override {
        // shared_from_this keeps the observer alive until the posted task runs, even if the
        // feature has released it. This works because the feature creates it with make_shared.
        platform::MainQueue::shared().async([self = shared_from_this()] {
            if (self->feature_) self->feature_->showCannotPlayNotice();
        });
    }
    void forget() { feature_ = nullptr; }

private:
    const RemoteAudioFeature* feature_;
};

}  // namespace

RemoteAudioFeature::RemoteAudioFeature(Services services)
    : services_(std::move(services)), observer_(std::make_shared<CannotPlayObserver>(this)) {
    NoxaRemoteAudio::addObserver(observer_);
}

// The cast holds because the constructor always creates `observer_` as a CannotPlayObserver.
RemoteAudioFeature::~RemoteAudioFeature() { static_cast<CannotPlayObserver&>(*observer_).forget(); }

void RemoteAudioFeature::showCannotPlayNotice() const {
    const auto notice = RemoteAudioOutputCheck::notice();
    // Without a language service, each key is shown as its own text.
    const auto text = [this](const std::string& key) { return services_.language ? services_.language(key) : key; };
    VuDialog::ShowDialogOneButton(text(notice.message), text(notice.informative), text(notice.button),
                                  services_.window ? services_.window() : nullptr, nullptr, /*warns=*/true);
}

std::vector<SessionMenuEntry> RemoteAudioFeature::menuEntries() const {
    // Both entries show as on while remote audio runs. Choosing the endpoint entry while it is off
    // does nothing.
    return {{.identifier = kRemoteAudioMenuEntry,
             .onChoose = [this] { toggleRemoteAudio(); },
             .isOn = [this] { return remoteAudioRunning(); }},
            {.identifier = kRemoteAudioEndpointMenuEntry,
             .onChoose = [this] { chooseEndpoint(); },
             .isOn = [this] { return remoteAudioRunning(); }}};
}

void RemoteAudioFeature::toggleRemoteAudio() const {
    const auto session = services_.session ? services_.session() : nullptr;
    // Without a current session, the menu choice does nothing.
    if (!session) return;
    if (session->remoteAudioIsRunning()) {
        session->remoteAudioStop();
        return;
    }
    // The warning first; remote audio starts all the same.
    if (services_.missingCaptureDriver && services_.missingCaptureDriver()) {
        // The warning deletes itself when closed, so this new has no matching delete.
        auto* warning = new NoxaRemoteAudioInfoWindow(services_.language,
                                                      services_.helpAddress ? services_.helpAddress() : "",
                                                      services_.window ? services_.window() : nullptr);
        warning->showFormOverWindow(services_.window ? services_.window() : nullptr);
    }
    // No endpoint is given, so the agent's default is used, whether or not the warning was shown.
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
