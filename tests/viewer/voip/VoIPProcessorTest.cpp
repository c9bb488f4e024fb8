/*
 * Drives the call controller end to end: packets from the agent and presses from the technician go
 * into VoIPProcessor, which opens the fake sound system's streams, sends speech and control
 * packets through a recording connection, and shows or dismisses a counting window. CallFixture
 * builds one controller over two devices and records each call-button title key; open() plays the
 * agent's start packet that opens a call. Speech checks encode or decode with a separate Opus
 * instance, as the agent would, and compare loudness and tone power after the codec's start-up.
 * The last tests run the sound system's callbacks on their own threads and release a controller
 * while speaker meter steps are still queued.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "support/FakeAudioBackend.h"
#include "support/LogCapture.h"
#include "viewer/voip/VoIPProcessor.h"
#include "voip/VoipTestSupport.h"

namespace {

using farlink::test::FakeAudioBackend;
using viewer::VoIPProcessor;

// A call controller over the fake sound system, a recording connection and
// a counting window.
struct CallFixture {
    CallFixture() {
        audio->deviceList = {{.id = "mic-1", .name = "Headset", .hasInput = true, .hasOutput = true},
                             {.id = "spk-1", .name = "Speakers", .hasInput = false, .hasOutput = true}};
        processor = VoIPProcessor::initWithPeers(
            {.vuConnection = sender, .audio = audio, .setCallButtonTitle = [this](const std::string& key) {
                 // Each title key the controller sets on the call button is appended, so a test
                 // reads the latest one with back().
                 buttonTitles.push_back(key);
             }});
        processor->setWindow(window);
    }
    // Plays the agent's start packet with an empty payload; CallControl shows any payload opens
    // the call.
    void open() { processor->HandleVoipPacket(VoIPProcessor::kStartPacket, {}); }

    std::shared_ptr<FakeAudioBackend> audio = std::make_shared<FakeAudioBackend>();
    std::shared_ptr<farlink::test::VoipSender> sender = std::make_shared<farlink::test::VoipSender>();
    std::shared_ptr<farlink::test::CountingCallWindow> window = std::make_shared<farlink::test::CountingCallWindow>();
    std::vector<std::string> buttonTitles;
    std::shared_ptr<VoIPProcessor> processor;
};

// A payload is the text's bytes with no terminator.
noxa::Bytes textBytes(std::string_view text) { return noxa::Bytes(text.begin(), text.end()); }

TEST(VoIPProcessorTest, CapturedToneLeavesAsSpeechPacketsThatDecodeBackToIt) {
    CallFixture call;
    call.open();
    ASSERT_TRUE(call.processor->VoIPRunning());
    // 25 frames of 960 samples are 24000 samples, one second at the tone's 24 kHz.
    constexpr size_t kPackets = 25;  // one second
    for (size_t i = 0; i < kPackets; ++i) {
        // Passing i * 960 as the starting sample continues the phase, so the frames join into one
        // unbroken tone.
        ASSERT_TRUE(call.audio->pushCapture(farlink::test::tone(1000, 960, i * 960)));
    }
    const auto packets = call.sender->payloadsOf(VoIPProcessor::kDataPacket);
    // Each captured 960-sample frame leaves as exactly one data packet.
    ASSERT_EQ(packets.size(), kPackets);
    farlink::test::AgentOpus agent;
    std::vector<int16_t> heard;
    for (const auto& packet : packets) {
        EXPECT_LE(packet.size(), 500u);
        const auto samples = agent.decode(packet);
        ASSERT_EQ(samples.size(), 960u) << "one packet per 40 ms";
        heard.insert(heard.end(), samples.begin(), samples.end());
    }
    // Past the codec's start-up, the tone is what comes out.
    const std::span<const int16_t> steady(heard.data() + 4800, heard.size() - 4800);
    EXPECT_GT(farlink::test::rms(steady), 4000);
    // Power at the tone's 1000 Hz must be over 50 times that at 2500 Hz, so what arrives is the
    // tone and not noise.
    EXPECT_GT(farlink::test::powerAt(steady, 1000), 50 * farlink::test::powerAt(steady, 2500));
    EXPECT_GT(call.processor->engine()->MicLevel(), 20);
}

TEST(VoIPProcessorTest, TheAgentsToneReachesTheSpeaker) {
    CallFixture call;
    call.open();
    farlink::test::AgentOpus agent;
    std::vector<int16_t> played;
    for (size_t i = 0; i < 25; ++i) {
        call.processor->HandleVoipPacket(VoIPProcessor::kDataPacket,
                                         agent.encode(farlink::test::tone(1000, 960, i * 960)));
        // Two 20 ms buffers drain each 40 ms packet.
        for (int pull = 0; pull < 2; ++pull) {
            const auto buffer = call.audio->pullPlayback();
            ASSERT_TRUE(buffer);
            const auto samples = farlink::test::asSamples(*buffer);
            played.insert(played.end(), samples.begin(), samples.end());
        }
    }
    // Playback keeps pace with arrival, so nothing is left in the ring.
    EXPECT_EQ(call.processor->engine()->ringFillCount(), 0u);
    const std::span<const int16_t> steady(played.data() + 4800, played.size() - 4800);
    EXPECT_GT(farlink::test::rms(steady), 4000);
    EXPECT_GT(farlink::test::powerAt(steady, 1000), 50 * farlink::test::powerAt(steady, 2500));
    // Speaker levels reach the window by way of a queue; waitForMeters lets it finish before the
    // level, which starts at -1, is read.
    call.processor->engine()->waitForMeters();
    EXPECT_GT(call.window->speakerLevel.load(), 20);
}

TEST(VoIPProcessorTest, AMutedMicrophoneStillSendsEveryPacketButOnlySilence) {
    CallFixture call;
    call.open();
    // The first toggle mutes and returns true; the one below unmutes and returns false.
    ASSERT_TRUE(call.processor->engine()->HandleMicrophoneStatusChange());
    const int32_t levelBefore = call.processor->engine()->MicLevel();
    for (size_t i = 0; i < 10; ++i) ASSERT_TRUE(call.audio->pushCapture(farlink::test::tone(1000, 960, i * 960)));
    const auto packets = call.sender->payloadsOf(VoIPProcessor::kDataPacket);
    ASSERT_EQ(packets.size(), 10u);
    farlink::test::AgentOpus agent;
    for (const auto& packet : packets) {
        const auto samples = agent.decode(packet);
        ASSERT_EQ(samples.size(), 960u);
        // Muted capture is still encoded and sent, but each packet decodes to near silence, RMS
        // under 50.
        EXPECT_LT(farlink::test::rms(samples), 50);
    }
    // The mic meter does not move while muted.
    EXPECT_EQ(call.processor->engine()->MicLevel(), levelBefore);
    // Unmuted again, the tone goes out.
    ASSERT_FALSE(call.processor->engine()->HandleMicrophoneStatusChange());
    ASSERT_TRUE(call.audio->pushCapture(farlink::test::tone(1000, 960)));
    EXPECT_GT(call.processor->engine()->MicLevel(), levelBefore);
}

TEST(VoIPProcessorTest, AMutedSpeakerStillDrainsTheRingAndFollowsTheLevel) {
    CallFixture call;
    call.open();
    // The first speaker toggle mutes the speaker.
    ASSERT_TRUE(call.processor->engine()->HandleSpeakerStatusChange());
    farlink::test::AgentOpus agent;
    for (size_t i = 0; i < 5; ++i) {
        call.processor->HandleVoipPacket(VoIPProcessor::kDataPacket,
                                         agent.encode(farlink::test::tone(1000, 960, i * 960)));
        for (int pull = 0; pull < 2; ++pull) {
            const auto buffer = call.audio->pullPlayback();
            ASSERT_TRUE(buffer);
            // Muted playback fills every buffer with zeros.
            EXPECT_TRUE(std::all_of(buffer->begin(), buffer->end(), [](uint8_t byte) { return byte == 0; }));
        }
    }
    EXPECT_EQ(call.processor->engine()->ringFillCount(), 0u);
    call.processor->engine()->waitForMeters();
    // Muting only silences the output: the ring still drains and the speaker meter still measures
    // the received tone.
    EXPECT_GT(call.processor->engine()->AudioLevel(), 20);
}

TEST(VoIPProcessorTest, CallControl) {
    CallFixture call;
    LogCapture log;
    // Two presses before the agent answers: two requests, still idle.
    call.processor->StartVoIP();
    call.processor->StartVoIP();
    EXPECT_EQ(call.sender->payloadsOf(VoIPProcessor::kStartPacket),
              (std::vector<noxa::Bytes>{textBytes("<START_VOIP_CALL/>"), textBytes("<START_VOIP_CALL/>")}));
    EXPECT_FALSE(call.processor->VoIPRunning());
    // No stream opens until the agent answers.
    EXPECT_EQ(call.audio->captureOpens, 0);

    // A 291 changes nothing, idle or running.
    call.processor->HandleVoipPacket(VoIPProcessor::kErrorPacket, {});
    EXPECT_FALSE(call.processor->VoIPRunning());
    EXPECT_TRUE(log.contains("Error on call..."));

    // The agent's 288 opens the call, whatever its payload.
    call.processor->HandleVoipPacket(VoIPProcessor::kStartPacket, textBytes("anything"));
    EXPECT_TRUE(call.processor->VoIPRunning());
    EXPECT_EQ(call.window->shown, 1);
    // Opening logs session event 2048 once; closing later adds 2049.
    EXPECT_EQ(call.sender->events, (std::vector<uint32_t>{2048}));
    EXPECT_EQ(call.buttonTitles.back(), "stop_voip_call");
    EXPECT_FLOAT_EQ(call.audio->playbackStream()->volume, 1.0f) << "a call opens at full volume";

    // A second 288 while the call runs opens nothing more.
    call.processor->HandleVoipPacket(VoIPProcessor::kStartPacket, {});
    // The second start packet neither reopens the microphone nor shows the window again, and an
    // error packet leaves the running call open.
    EXPECT_EQ(call.audio->captureOpens, 1);
    EXPECT_EQ(call.window->shown, 1);
    call.processor->HandleVoipPacket(VoIPProcessor::kErrorPacket, {});
    EXPECT_TRUE(call.processor->VoIPRunning());

    // The technician ends it: 290 goes out and the call closes at once.
    const size_t sentBefore = call.sender->types().size();
    // EndVoIP sends exactly one packet, the stop request, and closes locally without waiting for a
    // reply.
    call.processor->EndVoIP();
    EXPECT_FALSE(call.processor->VoIPRunning());
    EXPECT_EQ(call.sender->types().size(), sentBefore + 1);
    EXPECT_EQ(call.sender->payloadsOf(VoIPProcessor::kStopPacket),
              (std::vector<noxa::Bytes>{textBytes("<STOP_VOIP_CALL/>")}));
    EXPECT_EQ(call.sender->events, (std::vector<uint32_t>{2048, 2049}));
    EXPECT_EQ(call.window->dismissed, 1);
    EXPECT_EQ(call.buttonTitles.back(), "start_voip_call");
    EXPECT_FALSE(call.audio->pushCapture(farlink::test::tone(1000, 960))) << "the microphone is stopped";

    // Speech after the close makes no sound.
    farlink::test::AgentOpus agent;
    call.processor->HandleVoipPacket(VoIPProcessor::kDataPacket, agent.encode(farlink::test::tone(1000, 960)));
    // Speech after the close is not kept: the ring stays empty and there is no playback buffer to
    // pull.
    EXPECT_EQ(call.processor->engine()->ringFillCount(), 0u);
    EXPECT_FALSE(call.audio->pullPlayback());
}

TEST(VoIPProcessorTest, CloseFromTheAgentOrTheSessionSendsNothing) {
    for (const bool byAgent : {true, false}) {
        SCOPED_TRACE(byAgent ? "290 from the agent" : "flushed connection");
        CallFixture call;
        call.open();
        if (byAgent) {
            call.processor->HandleVoipPacket(VoIPProcessor::kStopPacket, {});
        } else {
            call.processor->StopVoip();
        }
        EXPECT_FALSE(call.processor->VoIPRunning());
        // A close the technician did not ask for sends no stop packet back, yet logs the same
        // events and dismisses the window.
        EXPECT_TRUE(call.sender->payloadsOf(VoIPProcessor::kStopPacket).empty());
        EXPECT_EQ(call.sender->events, (std::vector<uint32_t>{2048, 2049}));
        EXPECT_EQ(call.window->dismissed, 1);
    }
}

TEST(VoIPProcessorTest, AFailedAudioSetUpEndsTheCallAndTellsTheTechnician) {
    for (const bool capture : {true, false}) {
        SCOPED_TRACE(capture ? "microphone" : "speaker");
        CallFixture call;
        (capture ? call.audio->captureError : call.audio->playbackError) = platform::AudioError::BadDevice;
        LogCapture log;
        // The start packet arrives with one stream set to fail on opening.
        call.open();
        EXPECT_FALSE(call.processor->VoIPRunning());
        EXPECT_EQ(call.sender->payloadsOf(VoIPProcessor::kStopPacket),
                  (std::vector<noxa::Bytes>{textBytes("<STOP_VOIP_CALL/>")}));
        // A failed opening sends a stop packet and shows the setup failure instead of the window,
        // with no session event logged.
        EXPECT_EQ(call.window->failures, 1);
        EXPECT_EQ(call.window->shown, 0);
        EXPECT_TRUE(call.sender->events.empty());
        EXPECT_TRUE(log.contains("bad device"));
        // Neither stream is left running: the fake takes no capture and gives no playback.
        EXPECT_FALSE(call.audio->pushCapture(farlink::test::tone(1000, 960)));
        EXPECT_FALSE(call.audio->pullPlayback());
        // The next answer tries again.
        call.audio->captureError = call.audio->playbackError = platform::AudioError::None;
        // With the errors cleared, the next start packet opens the call.
        call.open();
        EXPECT_TRUE(call.processor->VoIPRunning());
    }
}

TEST(VoIPProcessorTest, WithoutAConnectionNothingIsSentButTheCallStillCloses) {
    CallFixture call;
    call.open();
    // The fixture drops its pointer to the sender; start, capture and end must still run, and the
    // call still closes and dismisses the window.
    call.sender.reset();
    call.processor->StartVoIP();
    EXPECT_TRUE(call.audio->pushCapture(farlink::test::tone(1000, 960)));
    call.processor->EndVoIP();
    EXPECT_FALSE(call.processor->VoIPRunning());
    EXPECT_EQ(call.window->dismissed, 1);
}

TEST(VoIPProcessorTest, CallsOpenAndCloseWhileTheSoundSystemCallsBack) {
    CallFixture call;
    // From here the fake calls the engine back from its own threads while the test opens and
    // closes calls.
    call.audio->startCallbackThreads();
    farlink::test::AgentOpus agent;
    const noxa::Bytes speech = agent.encode(farlink::test::tone(1000, 960));
    // 200 open-and-close cycles race the callback threads; every third switches the output, and
    // closes alternate between the technician's end and the agent's stop.
    for (int i = 0; i < 200; ++i) {
        call.open();
        call.processor->HandleVoipPacket(VoIPProcessor::kDataPacket, speech);
        if (i % 3 == 0) call.processor->engine()->SelectDeviceWithName("Speakers", viewer::AudioDevice::kOutput);
        if (i % 2 == 0) {
            call.processor->EndVoIP();
        } else {
            call.processor->HandleVoipPacket(VoIPProcessor::kStopPacket, {});
        }
    }
    call.audio->stopCallbackThreads();
    EXPECT_FALSE(call.processor->VoIPRunning());
    // Each cycle opens the microphone once, since an output switch does not reopen capture, and
    // logs two events, 400 in all.
    EXPECT_EQ(call.audio->captureOpens, 200);
    EXPECT_EQ(call.sender->events.size(), 400u);
}

// A window whose first speaker level waits until the test lets it go, and
// that tells when it is destroyed.
class HeldMeterWindow final : public viewer::VoIPCallWindow {
public:
    explicit HeldMeterWindow(std::shared_future<void> release) : release_(std::move(release)) {}
    // Fulfils gone when the window is destroyed, which shows its last owner has let go.
    ~HeldMeterWindow() override { gone.set_value(); }
    void ShowView() override {}
    void Dismiss() override {}
    void UpdateMicIndicatorLevel(int32_t) override {}
    void UpdateSpeakerIndicatorLevel(int32_t) override {
        // Only the first speaker level blocks: it signals entered and then waits for release;
        // later levels return at once.
        if (levels++ > 0) return;
        entered.set_value();
        release_.wait();
    }
    void showCallSetupFailure() override {}

    std::promise<void> entered;
    std::promise<void> gone;

private:
    std::shared_future<void> release_;
    int levels = 0;
};

// The meter step under way holds the controller; when the session lets go
// of it meanwhile, that step is the last owner and the controller and its
// engine go on the meter queue's own thread, with the playback's later
// steps still queued there. They must not reach the engine's memory (the
// sanitizers tell); many calls, so that every queued step has run by the
// end.
TEST(VoIPProcessorTest, ACallReleasedWhileItsSpeakerMetersAreQueuedLeavesThemHarmless) {
    farlink::test::AgentOpus agent;
    const noxa::Bytes speech = agent.encode(farlink::test::tone(1000, 960));
    // Bounds each wait, so a hang fails the test instead of blocking forever.
    constexpr auto kBound = std::chrono::seconds(30);
    for (int call = 0; call < 50; ++call) {
        SCOPED_TRACE(call);
        auto audio = std::make_shared<FakeAudioBackend>();
        auto sender = std::make_shared<farlink::test::VoipSender>();
        std::promise<void> release;
        auto window = std::make_shared<HeldMeterWindow>(release.get_future().share());
        auto entered = window->entered.get_future();
        auto gone = window->gone.get_future();
        // No button-title callback is passed here.
        auto processor = VoIPProcessor::initWithPeers({.vuConnection = sender, .audio = audio});
        // The window is moved in, so the test keeps no pointer to it, only its futures.
        processor->setWindow(std::move(window));
        processor->HandleVoipPacket(VoIPProcessor::kStartPacket, {});
        // Two packets: four buffers of speech, each with its meter step.
        processor->HandleVoipPacket(VoIPProcessor::kDataPacket, speech);
        processor->HandleVoipPacket(VoIPProcessor::kDataPacket, speech);
        // The first pull queues the first meter step, which blocks inside the window.
        ASSERT_TRUE(audio->pullPlayback());
        // Waits until that step is inside the window, holding up the meter queue.
        ASSERT_EQ(entered.wait_for(kBound), std::future_status::ready);
        // The remaining three buffers queue three more meter steps behind the blocked one.
        for (int pull = 0; pull < 3; ++pull) ASSERT_TRUE(audio->pullPlayback());
        processor->StopVoip();
        // Stopping the call and dropping the test's pointer while the step still runs can leave
        // that step as the controller's last owner.
        processor.reset();
        // Lets the blocked step finish, so the controller and its engine are destroyed on the
        // meter queue's thread.
        release.set_value();
        // The window's destruction shows the controller was released.
        ASSERT_EQ(gone.wait_for(kBound), std::future_status::ready);
    }
}

}  // namespace
