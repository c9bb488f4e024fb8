// A voice call with the development peer's agent through the real session:
// the agent takes the call, sends the technician's speech back, and
// answers the hang-up.

#include <gtest/gtest.h>

#include <mutex>

#include "PeerVoice.h"
#include "support/FakeAudioBackend.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/voip/VoIPProcessor.h"
#include "viewer/voip/VoipTestSupport.h"
#include "viewer/voipui/VoipCallFeature.h"

namespace {

using namespace viewertest;
using viewer::VoIPProcessor;

class PeerVoiceSessionTest : public SessionWindowFixture {
protected:
    // The mutex guards both fields, because the login's packet callback and the call factory can
    // reach them from another thread than the test's; the agent is held weakly, so once the agent
    // is gone a late packet finds nothing to answer.
    struct Peer {
        std::mutex mutex;
        std::weak_ptr<fixtures::FakeAgent> agent;
        std::shared_ptr<VoIPProcessor> call;
    };

    void SetUp() override {
        Session session;
        session.login.sessionInfoExtra = devpeer::PeerVoice::kSessionInformation;
        // Each packet the login script leaves alone goes to PeerVoice::answer; the agent is looked
        // up under the lock at every packet, since it is only stored after startSession returns,
        // and packets before that are dropped.
        session.login.otherPackets = [peer = peer](const viewer::VuPacket& packet) {
            std::lock_guard lock(peer->mutex);
            if (const auto agent = peer->agent.lock()) devpeer::PeerVoice::answer(*agent, packet);
        };
        // Every call the viewer opens is built over the session's connection with the fake audio
        // backend and the counting window, and is kept in peer so the test can read its engine and
        // running state.
        session.makeVoipCall = [peer = peer, audio = audio,
                                window = window_](std::weak_ptr<viewer::PacketSender> connection) {
            auto call = VoIPProcessor::initWithPeers({.vuConnection = std::move(connection), .audio = audio});
            call->setWindow(window);
            std::lock_guard lock(peer->mutex);
            peer->call = call;
            return std::shared_ptr<viewer::VoipCall>(call);
        };
        startSession(session);
        {
            std::lock_guard lock(peer->mutex);
            peer->agent = agent;
        }
        ASSERT_TRUE(showing(window->sessionPage()));
        ASSERT_TRUE(running([&] { return login->clientReady().has_value(); }));
        // The call's place in the window, as the program adds it.
        controller->windowFeatures().add(std::make_shared<viewer::VoipCallFeature>([weak = std::weak_ptr(controller)] {
            const auto held = weak.lock();
            const auto hub = held ? held->viewer() : nullptr;
            return hub ? hub->voipSession() : nullptr;
        }));
    }
    // The call is released under the lock before the base fixture ends the session.
    void TearDown() override {
        {
            std::lock_guard lock(peer->mutex);
            peer->call.reset();
        }
        SessionWindowFixture::TearDown();
    }
    // Copies the call under the lock, since the factory can replace it from the session's side.
    std::shared_ptr<VoIPProcessor> call() {
        std::lock_guard lock(peer->mutex);
        return peer->call;
    }

    std::shared_ptr<Peer> peer = std::make_shared<Peer>();
    std::shared_ptr<farlink::test::FakeAudioBackend> audio = std::make_shared<farlink::test::FakeAudioBackend>();
    std::shared_ptr<farlink::test::CountingCallWindow> window_ = std::make_shared<farlink::test::CountingCallWindow>();
};

TEST_F(PeerVoiceSessionTest, TheTechnicianHearsTheirOwnVoiceBack) {
    EXPECT_TRUE(controller->SupportsVoIP());
    ASSERT_TRUE(controller->windowFeatures().chooseMenuEntry(viewer::kVoipCallMenuEntry));
    ASSERT_TRUE(agentReceived(VoIPProcessor::kStartPacket, 1));
    ASSERT_TRUE(running([&] { return call() && call()->VoIPRunning(); }));
    EXPECT_TRUE(controller->windowFeatures().menuEntryOn(viewer::kVoipCallMenuEntry));

    // One second of a 1 kHz tone into the microphone comes back out of the
    // speaker.
    constexpr size_t kPackets = 25;
    std::vector<int16_t> heard;
    // Each piece is 960 samples and starts at sample i × 960, so the tone runs on across pieces
    // without a jump; the agent must echo each piece before the next is pushed.
    for (size_t i = 0; i < kPackets; ++i) {
        ASSERT_TRUE(audio->pushCapture(farlink::test::tone(1000, 960, i * 960)));
        ASSERT_TRUE(agentReceived(VoIPProcessor::kDataPacket, i + 1));
        // Two playback buffers are pulled only once the ring holds at least 1920 samples, twice
        // one captured piece.
        ASSERT_TRUE(running([&] { return call()->engine()->ringFillCount() >= 1920; }));
        for (int pull = 0; pull < 2; ++pull) {
            const auto buffer = audio->pullPlayback();
            ASSERT_TRUE(buffer);
            const auto samples = farlink::test::asSamples(*buffer);
            heard.insert(heard.end(), samples.begin(), samples.end());
        }
    }
    // The first 4800 heard samples, five pieces of 960, are left out so that only the steady part
    // is measured.
    const std::span<const int16_t> steady(heard.data() + 4800, heard.size() - 4800);
    EXPECT_GT(farlink::test::rms(steady), 4000);
    // Loud enough (RMS above 4000) and with 1 kHz power over fifty times that at 2.5 kHz: what
    // comes back is still the tone.
    EXPECT_GT(farlink::test::powerAt(steady, 1000), 50 * farlink::test::powerAt(steady, 2500));

    // Hanging up: 290 goes out, the call closes at once, and the agent's
    // answer changes nothing more.
    ASSERT_TRUE(controller->windowFeatures().chooseMenuEntry(viewer::kVoipCallMenuEntry));
    // The call stops when the entry is chosen, before any answer from the agent.
    EXPECT_FALSE(call()->VoIPRunning());
    ASSERT_TRUE(agentReceived(VoIPProcessor::kStopPacket, 1));
    const std::string_view stop = "<STOP_VOIP_CALL/>";
    EXPECT_EQ(agent->receivedOfType(VoIPProcessor::kStopPacket)[0].data, noxa::Bytes(stop.begin(), stop.end()));
    // The agent's answering 290 arrives and closes nothing more.
    ASSERT_TRUE(running([&] { return window_->dismissed >= 2; }));
    EXPECT_FALSE(call()->VoIPRunning());
    EXPECT_FALSE(controller->windowFeatures().menuEntryOn(viewer::kVoipCallMenuEntry));
}

}  // namespace
