// The sound system through Qt Multimedia, where the machine has one (a
// sound server); skipped elsewhere, as on CI.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/qt/QtAudioBackend.h"

namespace {

using namespace std::chrono_literals;

// Creates the Qt application object once for the whole test binary. argc and argv are static
// because QCoreApplication keeps references to them for its lifetime.
QCoreApplication& audioApplication() {
    static int argc = 1;
    static char name[] = "farlink-audio-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// Counts a stream's callbacks and the sizes they were given.
struct Calls {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    size_t wrongSizes = 0;
    // Set by the test after stop(); add() then flags any later callback in calledAfterStop.
    std::atomic<bool> stopped{false};
    std::atomic<bool> calledAfterStop{false};

    // Runs on the audio callback's thread. It counts the call, tallies a size that differs from
    // the expected one and wakes waitFor.
    void add(size_t size, size_t expected) {
        if (stopped) calledAfterStop = true;
        std::lock_guard lock(mutex);
        ++count;
        if (size != expected) ++wrongSizes;
        changed.notify_all();
    }
    // Returns false if fewer than wanted callbacks arrived within five seconds.
    bool waitFor(int wanted) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return count >= wanted; });
    }
};

TEST(QtAudioBackendTest, StreamsCallBackInWholeBuffersUntilStopped) {
    audioApplication();
    platform::QtAudioBackend backend;
    const auto devices = backend.devices();
    // Without a sound server no devices are listed, so the test is skipped rather than failed.
    if (devices.empty()) GTEST_SKIP() << "no sound server on this machine";
    for (const auto& device : devices) {
        EXPECT_FALSE(device.id.empty());
        EXPECT_TRUE(device.hasInput || device.hasOutput);
    }
    // Playback asks for 960-byte buffers and capture for 1920, and each callback must receive
    // exactly that many bytes.
    const platform::AudioFormat format{.sampleRate = 24000, .channels = 1};
    Calls played;
    Calls recorded;
    auto output = backend.openPlayback({.deviceId = "", .format = format, .bufferBytes = 960},
                                       [&](std::span<uint8_t> buffer) {
                                           // Fills with zeros so the playback is silent.
                                           std::fill(buffer.begin(), buffer.end(), uint8_t(0));
                                           played.add(buffer.size(), 960);
                                       });
    ASSERT_TRUE(output.stream) << platform::audioErrorName(output.error);
    auto input = backend.openCapture({.deviceId = "", .format = format, .bufferBytes = 1920},
                                     [&](std::span<const uint8_t> bytes) { recorded.add(bytes.size(), 1920); });
    ASSERT_TRUE(input.stream) << platform::audioErrorName(input.error);
    output.stream->setVolume(0.5f);
    EXPECT_TRUE(played.waitFor(3));
    EXPECT_TRUE(recorded.waitFor(3));
    input.stream->stop();
    // Marked stopped only after stop() returns, so a callback still in flight during stop() is not
    // counted as late.
    recorded.stopped = true;
    output.stream->stop();
    played.stopped = true;
    EXPECT_EQ(played.wrongSizes, 0u);
    EXPECT_EQ(recorded.wrongSizes, 0u);
    // Destroying the streams after stop() must not bring further callbacks either.
    input.stream.reset();
    output.stream.reset();
    EXPECT_FALSE(played.calledAfterStop);
    EXPECT_FALSE(recorded.calledAfterStop);
}

TEST(QtAudioBackendTest, AnUnknownDeviceIsRefused) {
    audioApplication();
    platform::QtAudioBackend backend;
    const auto result = backend.openPlayback(
        {.deviceId = "no-such-device", .format = {.sampleRate = 24000, .channels = 1}, .bufferBytes = 960},
        [](std::span<uint8_t>) {});
    // An unknown device id yields no stream and the BadDevice error, not a fallback to another
    // device.
    EXPECT_FALSE(result.stream);
    EXPECT_EQ(result.error, platform::AudioError::BadDevice);
}

}  // namespace
