/*
 * Checks that AudioClientRender opens its playback stream through FakeAudioBackend with buffers
 * sized for 10 ms of the requested format. It also checks that the player fills buffers from its
 * data source only when the backend pulls, and that it pauses after a long run of empty answers.
 * The last checks are that it resumes on the same stream and fails the start for a refused device
 * or an impossible format. PlayerFixture wires a ScriptedSource into a player. Each pullPlayback
 * call then asks the player for one buffer, as a device callback would, so the tests can count
 * source calls per pull.
 */
#include "viewer/remoteaudio/AudioClientRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "support/FakeAudioBackend.h"

namespace {

using farlink::test::FakeAudioBackend;
using viewer::AudioClientRender;

// A data source that delivers what the test scripts, one answer per call:
// a byte to fill the buffer with and the length it reports.
class ScriptedSource final : public viewer::AudioClientRenderDataSource {
public:
    struct Answer {
        uint8_t fill = 0;
        uint32_t length = 0;
    };
    // Fills the whole capacity, not just the reported length, so a test can tell whether the
    // player plays the full buffer after a short delivery. Scripted answers are used in order, and
    // the fallback is used once the script runs out. It always reports success.
    bool onRequestAudioData(uint8_t* buffer, uint32_t& length, uint32_t capacity) override {
        ++calls;
        Answer answer = fallback;
        if (!script.empty()) {
            answer = script.front();
            script.pop_front();
        }
        std::fill(buffer, buffer + capacity, answer.fill);
        length = answer.length;
        return true;
    }
    std::deque<Answer> script;
    Answer fallback;
    // Counts every request, scripted or fallback, so tests can see how many buffers each pull
    // refilled.
    int calls = 0;
};

struct PlayerFixture {
    // Members are built in declaration order, so the backend and the source both exist before the
    // player is built from the backend and then given the source.
    PlayerFixture() { player.setAudioSource(source); }
    std::shared_ptr<FakeAudioBackend> audio = std::make_shared<FakeAudioBackend>();
    std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
    AudioClientRender player{audio};
};

// The expected sizes are 10 ms of frames times channels times bytes per sample. For example, 48000
// Hz gives 480 frames, and 480 × 2 × 4 = 3840; 480 × 2 × 2 = 1920; and 16000 Hz mono 16-bit gives
// 160 × 1 × 2 = 320. Only the 32-bit case expects float samples.
TEST(AudioClientRenderTest, BuffersHoldTenMillisecondsInTheFormatsSampleType) {
    struct Case {
        uint32_t bits;
        uint32_t channels;
        double rate;
        size_t bytes;
        bool floatSamples;
    };
    for (const auto& c : {Case{32, 2, 48000, 3840, true}, Case{16, 2, 48000, 1920, false}, Case{16, 1, 16000, 320, false}}) {
        PlayerFixture f;
        f.player.setDataFormat({.sampleRate = c.rate, .channelsPerFrame = c.channels, .bitsPerChannel = c.bits});
        ASSERT_TRUE(f.player.start());
        EXPECT_EQ(f.player.bufferSize(), c.bytes);
        const auto stream = f.audio->playbackStream();
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->request.bufferBytes, c.bytes);
        EXPECT_EQ(stream->request.format.floatSamples, c.floatSamples);
        EXPECT_EQ(stream->request.format.sampleRate, int32_t(c.rate));
        EXPECT_EQ(stream->request.deviceId, "") << "the default output device";
        const auto pulled = f.audio->pullPlayback();
        ASSERT_TRUE(pulled);
        EXPECT_EQ(pulled->size(), c.bytes);
    }
}

// The start alone asks the source for nothing. The first pull primes three buffers (3 calls), and
// each of the ten later pulls refills one, giving 3 + 10 = 13.
TEST(AudioClientRenderTest, StartPrimesThreeBuffersThenOnePullAsksForOneMore) {
    PlayerFixture f;
    f.source->fallback = {0x11, 3840};
    ASSERT_TRUE(f.player.start());
    EXPECT_FALSE(f.player.isRunning()) << "runs once the audio thread primed it";
    const auto first = f.audio->pullPlayback();
    EXPECT_EQ(f.source->calls, 3);
    EXPECT_TRUE(f.player.isRunning());
    EXPECT_TRUE(std::all_of(first->begin(), first->end(), [](uint8_t b) { return b == 0x11; }));
    for (int i = 0; i < 10; ++i) f.audio->pullPlayback();
    EXPECT_EQ(f.source->calls, 13);
}

// The source reports 4 bytes but fills all 3840, and the pulled buffer holds the fill byte
// throughout.
TEST(AudioClientRenderTest, ShortDeliveryStillPlaysTheWholeBuffer) {
    PlayerFixture f;
    f.source->fallback = {0x22, 4};
    ASSERT_TRUE(f.player.start());
    const auto pulled = f.audio->pullPlayback();
    EXPECT_TRUE(std::all_of(pulled->begin(), pulled->end(), [](uint8_t b) { return b == 0x22; }));
}

// The run counter resets on data. Calls 1 to 599 are empty and call 600 has data, so the player
// keeps running. Then calls 601 to 1199 are 599 empties in a row, and call 1200 is the 600th,
// which pauses the player.
TEST(AudioClientRenderTest, SixHundredEmptyPullsInARowPauseThePlayerAndStartPrimesItAgain) {
    PlayerFixture f;
    // 599 empty answers, one with data, then silence for good.
    for (int i = 0; i < 599; ++i) f.source->script.push_back({0x33, 0});
    f.source->script.push_back({0x44, 3840});
    f.source->fallback = {0x55, 0};
    ASSERT_TRUE(f.player.start());
    f.audio->pullPlayback();  // primes three
    while (f.source->calls < 600) f.audio->pullPlayback();
    EXPECT_TRUE(f.player.isRunning()) << "599 empty pulls and one with data keep it running";
    while (f.source->calls < 600 + 599) f.audio->pullPlayback();
    EXPECT_TRUE(f.player.isRunning()) << "599 empty in a row";
    f.audio->pullPlayback();
    EXPECT_EQ(f.source->calls, 1200);
    EXPECT_FALSE(f.player.isRunning()) << "the 600th empty pull in a row pauses it";
    // Paused: the buffers still queued play out, then silence, no refill.
    for (int i = 0; i < 5; ++i) f.audio->pullPlayback();
    const int pausedCalls = f.source->calls;
    const auto silent = f.audio->pullPlayback();
    EXPECT_EQ(f.source->calls, pausedCalls);
    EXPECT_TRUE(std::all_of(silent->begin(), silent->end(), [](uint8_t b) { return b == 0; }));

    f.source->fallback = {0x66, 3840};
    ASSERT_TRUE(f.player.start());
    const auto resumed = f.audio->pullPlayback();
    EXPECT_EQ(f.source->calls, pausedCalls + 3) << "all three buffers primed again";
    EXPECT_TRUE(f.player.isRunning());
    EXPECT_TRUE(std::all_of(resumed->begin(), resumed->end(), [](uint8_t b) { return b == 0x66; }));
    EXPECT_EQ(f.audio->playbackOpens, 1) << "the same stream runs again";
}

// After a refused open, the same player can still start once the backend accepts. shutDown then
// stops the stream, so the backend has nothing more to pull.
TEST(AudioClientRenderTest, RefusedDeviceFailsTheStartAndShutDownEndsTheStream) {
    PlayerFixture f;
    f.audio->playbackError = platform::AudioError::UnsupportedFormat;
    EXPECT_FALSE(f.player.start());
    EXPECT_FALSE(f.player.isRunning());

    f.audio->playbackError = platform::AudioError::None;
    ASSERT_TRUE(f.player.start());
    f.audio->pullPlayback();
    f.player.shutDown();
    EXPECT_FALSE(f.player.isRunning());
    EXPECT_FALSE(f.audio->pullPlayback()) << "the stream was stopped";
}

}  // namespace

namespace {

// Covers formats with a huge rate, channel count and bit depth, with zero channels, and with a
// negative rate. Each must fail the start before any stream is opened.
TEST(AudioClientRenderTest, FormatsBeyondAnyDeviceOpenNothing) {
    for (const auto& format : {viewer::AudioClientRenderFormat{.sampleRate = 4294967295.0, .channelsPerFrame = 65535, .bitsPerChannel = 65535},
                               viewer::AudioClientRenderFormat{.sampleRate = 48000, .channelsPerFrame = 0, .bitsPerChannel = 32},
                               viewer::AudioClientRenderFormat{.sampleRate = -1, .channelsPerFrame = 2, .bitsPerChannel = 32}}) {
        PlayerFixture f;
        f.player.setDataFormat(format);
        EXPECT_FALSE(f.player.start());
        EXPECT_EQ(f.audio->playbackOpens, 0);
    }
}

}  // namespace
