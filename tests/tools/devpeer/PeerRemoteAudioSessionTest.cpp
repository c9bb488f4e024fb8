// Remote audio with the development peer's agent through the real session:
// the module starts, the agent lists two endpoints and streams a tone that
// the technician's speaker plays; the selector switches the endpoint.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include <filesystem>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

#include "PeerRemoteAudio.h"
#include "support/FakeAudioBackend.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/remoteaudio/RemoteAudioSession.h"
#include "viewer/remoteaudioui/NoxaRemoteAudioSelector.h"
#include "viewer/remoteaudioui/RemoteAudioFeature.h"

namespace {

using namespace viewertest;
namespace P = viewer::RemoteAudioPackets;

class PeerRemoteAudioSessionTest : public SessionWindowFixture {
protected:
    // Holds the agent's audio side. The login's packet callback keeps a copy of the shared
    // pointer, so the mutex guards remote against that callback running while start() sets it or
    // TearDown() clears it.
    struct Peer {
        std::mutex mutex;
        std::unique_ptr<devpeer::PeerRemoteAudio> remote;
    };

    void start(bool missingDriver) {
        // Class-wide remote audio state is reset so that state from an earlier test cannot leak
        // in. The audio factory always returns the same fake backend, which lets the test pull
        // what the speaker plays.
        viewer::NoxaRemoteAudio::resetClassWideStateForTests();
        viewer::RemoteAudioSession::installAudio([audio = audio] { return audio; });
        Session session;
        session.login.sessionInfoExtra = devpeer::PeerRemoteAudio::sessionInformation(missingDriver);
        // Packets that arrive before remote is set are dropped, because the check reads null until
        // it is created below.
        session.login.otherPackets = [peer = peer](const viewer::VuPacket& packet) {
            std::lock_guard lock(peer->mutex);
            if (peer->remote) peer->remote->answer(packet);
        };
        startSession(session);
        {
            std::lock_guard lock(peer->mutex);
            // The agent side is built only after startSession, since it needs the session's agent
            // and main.
            peer->remote = std::make_unique<devpeer::PeerRemoteAudio>(*agent, *main);
        }
        ASSERT_TRUE(showing(window->sessionPage()));
        ASSERT_TRUE(running([&] { return login->clientReady().has_value(); }));
        // Remote audio's place in the window, as the program adds it.
        const auto hub = [weak = std::weak_ptr(controller)] {
            const auto held = weak.lock();
            return held ? held->viewer() : nullptr;
        };
        controller->windowFeatures().add(std::make_shared<viewer::RemoteAudioFeature>(viewer::RemoteAudioFeature::Services{
            .session = [hub] {
                const auto session = hub();
                return session ? session->remoteAudioSession() : nullptr;
            },
            .missingCaptureDriver = [hub] {
                const auto session = hub();
                const auto connection = session ? session->vuConnection() : nullptr;
                return connection && connection->MissingAudioCaptureDriver();
            },
            .window = [this]() -> QWidget* { return window; },
            .language = [](const std::string& key) { return viewer::VuLanguage::get(key); },
            .helpAddress = [] { return std::string("https://help.example.com/st/agent/mac_remote_audio_driver.html?I="); }}));
    }
    void TearDown() override {
        {
            std::lock_guard lock(peer->mutex);
            peer->remote.reset();
        }
        // The selector and the warning hang on the session window and go
        // with it.
        SessionWindowFixture::TearDown();
        viewer::RemoteAudioSession::installAudio(nullptr);
        viewer::NoxaRemoteAudio::resetClassWideStateForTests();
    }
    // The texts of message 3 the agent received.
    std::vector<std::string> captureRequests() {
        std::vector<std::string> found;
        for (const auto& packet : agent->receivedOfType(P::kModuleMessage)) {
            const auto message = viewer::readRemoteAudioMessage(packet.data);
            if (message && message->type == P::kCaptureEndpoint) found.emplace_back(message->payload.begin(), message->payload.end());
        }
        return found;
    }
    // Looks for the first visible widget of type T, first among the top-level windows and then
    // among the session window's children.
    template <typename T>
    T* openWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = dynamic_cast<T*>(widget); found && found->isVisible()) return found;
        }
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<T*>(widget); found && found->isVisible()) return found;
        }
        return nullptr;
    }
    std::shared_ptr<viewer::RemoteAudioSession> remoteAudio() { return controller->viewer()->remoteAudioSession(); }

    std::shared_ptr<Peer> peer = std::make_shared<Peer>();
    std::shared_ptr<farlink::test::FakeAudioBackend> audio = std::make_shared<farlink::test::FakeAudioBackend>();
};

TEST_F(PeerRemoteAudioSessionTest, TheTechnicianHearsTheToneAndSwitchesTheEndpoint) {
    start(false);
    ASSERT_TRUE(controller->windowFeatures().chooseMenuEntry(viewer::kRemoteAudioMenuEntry));
    // Choosing the entry once starts the module, and the agent must receive exactly one module
    // start.
    ASSERT_TRUE(agentReceived(P::kModuleStart, 1));
    EXPECT_EQ(openWindow<viewer::NoxaRemoteAudioInfoWindow>(), nullptr) << "the driver is there";
    // 513 answered: capture the default (no id), the format, then audio.
    ASSERT_TRUE(running([&] { return captureRequests().size() >= 1; }));
    EXPECT_EQ(captureRequests()[0], "<start><mode>0</mode></start>");
    // Waits until the decoder's ring holds at least 250 busy nodes before the speaker is pulled.
    ASSERT_TRUE(running([&] {
        const auto module = remoteAudio()->remoteAudio();
        const auto decoder = module ? module->audioDecoder() : nullptr;
        return decoder && decoder->ring()->GetBusyNodeCount() >= 250;
    }));
    EXPECT_TRUE(controller->windowFeatures().menuEntryOn(viewer::kRemoteAudioMenuEntry));

    // One second out of the speaker: the default endpoint's 440 Hz tone.
    std::vector<float> heard;
    for (int pull = 0; pull < 100; ++pull) {
        const auto buffer = audio->pullPlayback();
        ASSERT_TRUE(buffer);
        // Each pull is 3840 bytes in 8-byte frames: 480 frames, or 10 ms at 48 kHz. One hundred
        // pulls therefore give 48000 left-channel samples, each taken as the first float of its
        // frame.
        ASSERT_EQ(buffer->size(), 3840u);
        for (size_t i = 0; i + 8 <= buffer->size(); i += 8) {
            float left = 0;
            std::memcpy(&left, buffer->data() + i, sizeof left);
            heard.push_back(left);
        }
    }
    // Goertzel filter at the given frequency over 48 kHz samples, starting at sample 4800 to skip
    // the first 0.1 s. The last line gives the squared magnitude from the final two filter states.
    const auto power = [&](double hertz) {
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * hertz / 48000);
        double previous = 0, older = 0;
        for (size_t i = 4800; i < heard.size(); ++i) {
            const double current = heard[i] + coefficient * previous - older;
            older = previous;
            previous = current;
        }
        return previous * previous + older * older - coefficient * previous * older;
    };
    // The tone must be more than 100 times as strong at 440 Hz as at 660 Hz or 1000 Hz.
    EXPECT_GT(power(440), 100 * power(660));
    EXPECT_GT(power(440), 100 * power(1000));

    // The selector lists both endpoints with their marks; the second one
    // goes back to the agent as listed.
    ASSERT_TRUE(controller->windowFeatures().chooseMenuEntry(viewer::kRemoteAudioEndpointMenuEntry));
    auto* selector = openWindow<viewer::NoxaRemoteAudioSelector>();
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(running([&] { return selector->table()->count() == 2; }));
    EXPECT_EQ(selector->table()->item(0)->text().toStdString(),
              "Speakers (Realtek Audio) (" + viewer::VuLanguage::get("Selected") + ", " + viewer::VuLanguage::get("Default") + ")");
    EXPECT_EQ(selector->table()->item(1)->text().toStdString(), "Kopfhörer – Büro");
    {
        // A picture of the selector is saved to a temporary folder. A failed save does not fail
        // the test.
        selector->adjustSize();
        const auto folder = std::filesystem::temp_directory_path() / "farlink-grabs";
        std::filesystem::create_directories(folder);
        selector->grab().save(QString::fromStdString((folder / "remote-audio-selector-session.png").string()));
    }
    // Choosing row 1 and pressing OK sends a second capture request, carrying that endpoint's id.
    // The test then waits until the agent side reports it under the lock.
    selector->table()->setCurrentRow(1);
    selector->onButtonOk();
    ASSERT_TRUE(running([&] { return captureRequests().size() >= 2; }));
    EXPECT_EQ(captureRequests()[1], "<start><mode>0</mode><id>" + devpeer::PeerRemoteAudio::secondEndpointID() + "</id></start>");
    ASSERT_TRUE(running([&] {
        std::lock_guard lock(peer->mutex);
        return peer->remote->capturedEndpoint() == devpeer::PeerRemoteAudio::secondEndpointID();
    }));

    // Stopping ends the agent's module.
    ASSERT_TRUE(controller->windowFeatures().chooseMenuEntry(viewer::kRemoteAudioMenuEntry));
    ASSERT_TRUE(agentReceived(P::kModuleStop, 1));
    EXPECT_FALSE(controller->windowFeatures().menuEntryOn(viewer::kRemoteAudioMenuEntry));
    EXPECT_FALSE(viewer::NoxaRemoteAudio::isActive());
}

TEST_F(PeerRemoteAudioSessionTest, MissingDriverShowsTheWarningAndStartsAllTheSame) {
    // The driver is reported missing. Choosing the entry shows the warning window and still sends
    // the module start.
    start(true);
    ASSERT_TRUE(controller->windowFeatures().chooseMenuEntry(viewer::kRemoteAudioMenuEntry));
    auto* warning = openWindow<viewer::NoxaRemoteAudioInfoWindow>();
    ASSERT_NE(warning, nullptr);
    {
        // A picture of the warning window is saved in the same folder as the selector's.
        warning->adjustSize();
        const auto folder = std::filesystem::temp_directory_path() / "farlink-grabs";
        std::filesystem::create_directories(folder);
        warning->grab().save(QString::fromStdString((folder / "remote-audio-warning-session.png").string()));
    }
    ASSERT_TRUE(agentReceived(P::kModuleStart, 1));
}

}  // namespace
