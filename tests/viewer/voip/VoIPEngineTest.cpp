/*
 * Tests the voice engine and its parts against a fake sound system: the level meter's sample
 * magnitude and smoothing steps, the byte ring that buffers decoded speech, and the engine itself.
 * EngineFixture gives the engine three fake devices and a listener that keeps every encoded packet
 * and microphone level. Engine tests open a call with HandleCallOpen first, then drive the streams
 * through the fake by pushing capture buffers or pulling playback buffers. A 960-sample frame is
 * 1920 bytes of 16-bit samples, the unit in which the ring's fill count is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/FakeAudioBackend.h"
#include "support/LogCapture.h"
#include "viewer/voip/VoIPEngine.h"
#include "viewer/voip/VoipByteRing.h"
#include "viewer/voip/VoipMeters.h"
#include "voip/VoipTestSupport.h"

namespace {

using farlink::test::FakeAudioBackend;
using viewer::AudioDevice;
using viewer::VoIPEngine;

// Keeps the engine's packets and levels.
class EngineListener final : public viewer::VoIPEngineListener {
public:
    // Copies each packet into a vector so tests can compare whole packets afterwards.
    void HandleEncodedAudioData(const uint8_t* bytes, uint32_t length) override {
        packets.emplace_back(bytes, bytes + length);
    }
    void HandleMicLevelIndicatorValue(int32_t level) override { micLevels.push_back(level); }
    // Speaker levels are not checked in this file and are dropped.
    void HandleAudioLevelIndicatorValue(int32_t) override {}

    std::vector<noxa::Bytes> packets;
    std::vector<int32_t> micLevels;
};

struct EngineFixture {
    explicit EngineFixture(viewer::SpeechCodec codec = viewer::SpeechCodec::opus()) {
        // One device with both streams, one output-only and one input-only, so each list has one
        // shared entry and one of its own.
        audio->deviceList = {{.id = "both", .name = "Headset", .hasInput = true, .hasOutput = true},
                             {.id = "out", .name = "Speakers", .hasInput = false, .hasOutput = true},
                             {.id = "in", .name = "Webcam", .hasInput = true, .hasOutput = false}};
        // audio and listener are set by their member initializers before this body runs, so the
        // engine receives live objects.
        engine = std::make_unique<VoIPEngine>(listener, audio, codec);
    }
    std::shared_ptr<FakeAudioBackend> audio = std::make_shared<FakeAudioBackend>();
    std::shared_ptr<EngineListener> listener = std::make_shared<EngineListener>();
    std::unique_ptr<VoIPEngine> engine;
};

TEST(VoipMetersTest, SampleMagnitudes) {
    const std::vector<std::pair<int16_t, int32_t>> cases = {
        {0, 0}, {1, 1}, {32767, 32767}, {-1, 6}, {-2, 7}, {-32768, 32773}, {-100, 105}};
    for (const auto& [sample, magnitude] : cases) {
        EXPECT_EQ(viewer::VoipMeters::sampleMagnitude(sample), magnitude) << sample;
    }
}

TEST(VoipMetersTest, SmoothingRisesFastAndFallsSlowly) {
    struct Case {
        int32_t level, peak, next;
    };
    // The cases pin down the rule: the peak is scaled so 32767 reads as 100; a reading above the
    // level moves it 0.3 of the way and a lower reading moves it 0.1 of the way, truncated.
    const std::vector<Case> cases = {
        {0, 32767, 30},    // 0.3 × 100
        {30, 32767, 51},   // 0.3 × 100 + 0.7 × 30
        {100, 0, 90},      // 0.9 × 100
        {90, 0, 81},
        {1, 0, 0},         // truncated
        {50, 16383, 49},   // measured 49.99 is below: 0.1 × 49.99 + 0.9 × 50
        {0, 32773, 30},    // the largest magnitude stays in range
    };
    for (const auto& [level, peak, next] : cases) {
        EXPECT_EQ(viewer::VoipMeters::smoothingStep(level, peak), next) << level << " " << peak;
    }
}

TEST(VoipByteRingTest, AFrameThatDoesNotFitIsDroppedWhole) {
    // After three 1920-byte writes not even one byte fits, so kRingBytes holds exactly three
    // frames, 5760 bytes.
    viewer::VoipByteRing ring(VoIPEngine::kRingBytes);
    const noxa::Bytes frame(1920, 7);
    EXPECT_TRUE(ring.write(frame));
    EXPECT_TRUE(ring.write(frame));
    EXPECT_TRUE(ring.write(frame));
    // A write is all or nothing: when the whole frame has no room, no byte of it is stored.
    EXPECT_FALSE(ring.write(noxa::Bytes(1, 1)));
    EXPECT_EQ(ring.fillCount(), 5760u);
    noxa::Bytes out(1000);
    EXPECT_EQ(ring.read(out), 1000u);
    EXPECT_FALSE(ring.write(frame)) << "only 1000 bytes free";
    EXPECT_EQ(ring.fillCount(), 4760u);
    // Wrapping around the end keeps the bytes in order.
    noxa::Bytes counting(1000);
    for (size_t i = 0; i < counting.size(); ++i) counting[i] = uint8_t(i);
    // The 1000 free bytes take exactly this write, filling the ring again, and its bytes run past
    // the ring's physical end.
    EXPECT_TRUE(ring.write(counting));
    noxa::Bytes rest(5760);
    ASSERT_EQ(ring.read(rest), 5760u);
    // The counting bytes come out as the last 1000 read, in their written order.
    EXPECT_TRUE(std::equal(counting.begin(), counting.end(), rest.end() - 1000));
    EXPECT_EQ(ring.read(rest), 0u);
}

TEST(VoIPEngineTest, DeviceListsFollowTheStreamsEachDeviceHas) {
    EngineFixture fixture;
    // The headset is in both lists because it has both streams; the third field is the same for
    // every entry of one list and differs between the two lists.
    EXPECT_EQ(fixture.engine->InputDevicesList(),
              (std::vector<AudioDevice>{{"both", "Headset", 2}, {"in", "Webcam", 2}}));
    EXPECT_EQ(fixture.engine->OutputDevicesList(),
              (std::vector<AudioDevice>{{"both", "Headset", 1}, {"out", "Speakers", 1}}));
    EXPECT_EQ(fixture.engine->getUIDfromName("Speakers", AudioDevice::kOutput), "out");
    // A name is looked up only in the list of the given type, and an empty name never matches.
    EXPECT_EQ(fixture.engine->getUIDfromName("Speakers", AudioDevice::kInput), "");
    EXPECT_EQ(fixture.engine->getUIDfromName("", AudioDevice::kOutput), "");
}

TEST(VoIPEngineTest, VolumeOutsideZeroToHundredIsIgnored) {
    EngineFixture fixture;
    ASSERT_TRUE(fixture.engine->HandleCallOpen());
    const auto stream = fixture.audio->playbackStream();
    const std::vector<std::pair<double, float>> cases = {
        {0.5, 0.5f}, {-1, 0.5f}, {101, 0.5f}, {0, 0.0f}, {100, 1.0f}, {0.25, 0.25f}, {20, 1.0f}};
    for (const auto& [volume, gain] : cases) {
        fixture.engine->SetAudioVolume(volume);
        EXPECT_FLOAT_EQ(stream->volume, gain) << volume;
    }
}

TEST(VoIPEngineTest, DeviceSwitches) {
    EngineFixture fixture;
    // Nothing runs before a call.
    EXPECT_FALSE(fixture.engine->SelectDeviceWithName("Speakers", AudioDevice::kOutput));
    ASSERT_TRUE(fixture.engine->HandleCallOpen());
    EXPECT_EQ(fixture.audio->playbackStream()->request.deviceId, "") << "a call opens on the default devices";
    // Unknown or empty names, and names of the other list, leave the streams.
    for (const auto& [name, type] : std::vector<std::pair<std::string, uint32_t>>{
             {"Nowhere", AudioDevice::kOutput}, {"", AudioDevice::kInput}, {"Webcam", AudioDevice::kOutput}}) {
        EXPECT_FALSE(fixture.engine->SelectDeviceWithName(name, type)) << name;
    }
    // Failed selections reopen nothing: each stream was opened once, by the call.
    EXPECT_EQ(fixture.audio->playbackOpens, 1);
    EXPECT_EQ(fixture.audio->captureOpens, 1);

    const auto oldOutput = fixture.audio->playbackStream();
    fixture.engine->SetAudioVolume(0.3);
    // Switching the output stops the old stream and opens one on "out", carrying the 0.3 volume
    // over.
    EXPECT_TRUE(fixture.engine->SelectDeviceWithName("Speakers", AudioDevice::kOutput));
    EXPECT_FALSE(oldOutput->running) << "the old stream is released";
    EXPECT_EQ(fixture.audio->playbackStream()->request.deviceId, "out");
    EXPECT_FLOAT_EQ(fixture.audio->playbackStream()->volume, 0.3f) << "the volume moves along";
    EXPECT_TRUE(fixture.engine->SelectDeviceWithName("Webcam", AudioDevice::kInput));
    EXPECT_EQ(fixture.audio->captureStream()->request.deviceId, "in");
    // The new capture stream takes samples, so it is running.
    EXPECT_TRUE(fixture.audio->pushCapture(farlink::test::tone(1000, 960)));

    // A device that refuses: the stream goes back to the one it had.
    fixture.audio->playbackError = platform::AudioError::NotRunning;
    LogCapture log;
    // When the device refuses, selection returns false and the failure is logged.
    EXPECT_FALSE(fixture.engine->SelectDeviceWithName("Headset", AudioDevice::kOutput));
    EXPECT_TRUE(log.contains("Error changing output device"));
    fixture.audio->playbackError = platform::AudioError::None;

    // The next call starts on the defaults again.
    fixture.engine->StopEngine();
    // After StopEngine a new call opens both streams on the default device again, not on the ones
    // last selected.
    ASSERT_TRUE(fixture.engine->HandleCallOpen());
    EXPECT_EQ(fixture.audio->playbackStream()->request.deviceId, "");
    EXPECT_EQ(fixture.audio->captureStream()->request.deviceId, "");
}

TEST(VoIPEngineTest, ReceivedSpeech) {
    EngineFixture fixture;
    farlink::test::AgentOpus agent;
    const noxa::Bytes speech = agent.encode(farlink::test::tone(1000, 960));
    // No call: no decoder, nothing is kept.
    fixture.engine->HandleCallData(speech);
    EXPECT_EQ(fixture.engine->ringFillCount(), 0u);

    ASSERT_TRUE(fixture.engine->HandleCallOpen());
    fixture.engine->HandleCallData(speech);
    // One packet of 960 samples decodes to 1920 bytes in the ring.
    EXPECT_EQ(fixture.engine->ringFillCount(), 1920u);
    // Larger than any codec packet: dropped before decoding.
    LogCapture log;
    fixture.engine->HandleCallData(noxa::Bytes(1276, 0x55));
    EXPECT_EQ(fixture.engine->ringFillCount(), 1920u);
    // An empty packet is fed in as well; later packets must still be taken after it.
    fixture.engine->HandleCallData(noxa::Bytes());
    // A full ring drops whole frames: three fit, the fourth does not.
    fixture.engine->HandleCallData(speech);
    fixture.engine->HandleCallData(speech);
    fixture.engine->HandleCallData(speech);
    EXPECT_EQ(fixture.engine->ringFillCount(), 5760u);

    // The ring drains; once it runs short, the rest of a buffer is silent.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(fixture.audio->pullPlayback());
    // 480 samples decode to 960 bytes, exactly one pull's worth.
    fixture.engine->HandleCallData(agent.encode(farlink::test::tone(1000, 480)));  // 20 ms
    fixture.audio->pullPlayback();
    fixture.engine->HandleCallData(agent.encode(farlink::test::tone(1000, 480)));
    // The pull before took the first half-frame, so only the second is held.
    EXPECT_EQ(fixture.engine->ringFillCount(), 960u);
    ASSERT_TRUE(fixture.audio->pullPlayback());
    // This pull, given 0xA5, finds the ring empty; every byte of its buffer must be zero.
    const auto empty = fixture.audio->pullPlayback(0xA5);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(std::all_of(empty->begin(), empty->end(), [](uint8_t byte) { return byte == 0; }));
}

// An encoder that fails every other packet.
std::atomic<int> failingEncoderCalls{0};
class FailingEncoder final : public viewer::SpeechEncoder {
public:
    int32_t encode(std::span<const int16_t>, std::span<uint8_t> packet) override {
        // Even counts return -3 and write nothing; odd counts write a one-byte 0x42 packet.
        if (failingEncoderCalls++ % 2 == 0) return -3;
        packet[0] = 0x42;
        return 1;
    }
};

TEST(VoIPEngineTest, AnEncodingErrorDropsOnlyThatPacket) {
    viewer::SpeechCodec codec = viewer::SpeechCodec::opus();
    codec.makeEncoder = [] { return std::unique_ptr<viewer::SpeechEncoder>(std::make_unique<FailingEncoder>()); };
    EngineFixture fixture(codec);
    ASSERT_TRUE(fixture.engine->HandleCallOpen());
    LogCapture log;
    ASSERT_TRUE(fixture.audio->pushCapture(farlink::test::tone(1000, 960)));
    // The first frame's encode fails: no packet reaches the listener, and the log line names the
    // code and the frame's 1920 bytes.
    EXPECT_TRUE(fixture.listener->packets.empty());
    EXPECT_TRUE(log.contains("Encode Error: -3 BytesRecorded: 1920"));
    ASSERT_TRUE(fixture.audio->pushCapture(farlink::test::tone(1000, 960)));
    // The next frame encodes, so only the first packet was lost and the engine kept capturing.
    EXPECT_EQ(fixture.listener->packets, (std::vector<noxa::Bytes>{{0x42}}));
}

TEST(VoIPEngineTest, TheMicrophoneMeterStepsOncePerSample) {
    EngineFixture fixture;
    ASSERT_TRUE(fixture.engine->HandleCallOpen());
    // 960 full-scale samples in a single buffer, so the count of levels shows whether the meter
    // steps per sample or per buffer.
    std::vector<int16_t> loud(960, 32767);
    ASSERT_TRUE(fixture.audio->pushCapture(loud));
    ASSERT_EQ(fixture.listener->micLevels.size(), 960u);
    // 30 and 51 are the first two smoothing steps from zero at peak 32767, as in the smoothing
    // table.
    EXPECT_EQ(fixture.listener->micLevels[0], 30);
    EXPECT_EQ(fixture.listener->micLevels[1], 51);
    EXPECT_EQ(fixture.listener->micLevels.back(), fixture.engine->MicLevel());
}

}  // namespace
