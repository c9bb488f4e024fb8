// The remote screen from packet to picture on screen, offscreen.
//
// BM_ViewTenPercent: a 1920x1080 session where a tenth of the screen (five
// JPEG tiles of 240x180 in moving places) changes each frame, through the
// screen decoder (checks, codec, block cache, frame buffer), the draw
// worker's frame copy and the remote desktop view's repaint, fitted to a
// 1600x900 window so that the picture is scaled as the view scales it. It
// reports frames per second on one core (the thread's processor time).
//
// BM_QuietAndIdle: the real image flow with its draw loop, frame-rate
// controller and view on Qt's event loop, in wall-clock time: first a
// session whose remote changes one 16x16 block a second, then one where
// nothing changes. It reports the process's processor use over each phase
// (getrusage, every thread) as a percentage of one core.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "ScreenBenchSupport.h"
#include "fixtures/screen/ScreenBlockEncoder.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "platform/qt/QtMainQueue.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/screen/FrameCopier.h"
#include "viewer/screen/ImageFlow.h"
#include "viewer/screen/ImgDecode.h"
#include "viewer/screenui/RemoteDesktop.h"

namespace {

using namespace screenbench;

using noxa::Bytes;
namespace fx = test::screen;
namespace image = viewer::image;

constexpr int kChangedTiles = 5;  // 5 × 240 × 180 is 10 % of 1920 × 1080
constexpr int kFrames = 60;

double processSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

// A full screen of tiles, then the changing frames; one stream, so the
// sequence numbers run on. Two desktops alternate, so every tile changes.
struct ViewStream {
    std::vector<Bytes> screen;
    std::vector<std::vector<Bytes>> frames;
};

ViewStream makeViewStream(uint32_t firstSequence) {
    static const fx::Picture desktops[2] = {fx::desktopPicture(kWidth, kHeight, 3),
                                            fx::desktopPicture(kWidth, kHeight, 4)};
    ViewStream s;
    fx::ImageStream stream(kWidth, kHeight);
    stream.setNextSequenceNumber(firstSequence);
    for (uint32_t y = 0; y < kHeight; y += kTileHeight) {
        for (uint32_t x = 0; x < kWidth; x += kTileWidth) {
            s.screen.push_back(stream.packet(x, y, kTileWidth, kTileHeight, image::kFormatJpeg32, true,
                                             fx::encodeJpeg(regionOf(desktops[0], x, y, kTileWidth, kTileHeight), 80)));
        }
    }
    const uint32_t columns = kWidth / kTileWidth;
    const uint32_t tiles = columns * (kHeight / kTileHeight);
    for (int frame = 0; frame < kFrames; ++frame) {
        std::vector<Bytes> packets;
        for (int i = 0; i < kChangedTiles; ++i) {
            const uint32_t tile = uint32_t(frame * 7 + i * 11) % tiles;
            const uint32_t x = (tile % columns) * kTileWidth;
            const uint32_t y = (tile / columns) * kTileHeight;
            const fx::Picture& from = desktops[(frame + 1) % 2];
            packets.push_back(stream.packet(x, y, kTileWidth, kTileHeight, image::kFormatJpeg32, true,
                                            fx::encodeJpeg(regionOf(from, x, y, kTileWidth, kTileHeight), 80)));
        }
        s.frames.push_back(std::move(packets));
    }
    return s;
}

void BM_ViewTenPercent(benchmark::State& state) {
    viewer::RemoteDesktop view(nullptr);
    view.resize(1600, 900);
    view.setFitToWindow(true);
    view.resetImage(int32_t(kWidth), int32_t(kHeight), kWidth, kHeight, false);
    view.show();
    QApplication::processEvents();

    auto session = std::make_shared<CachingSession>();
    viewer::ImgDecode decoder(session);
    viewer::FrameCopier copier;
    uint32_t sequence = 1;
    double seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const ViewStream s = makeViewStream(sequence);
        sequence += uint32_t(s.screen.size() + size_t(kFrames) * kChangedTiles);
        for (const auto& packet : s.screen) decoder.DecodeImagePacket(packet);
        view.DrawOnSublayer(copier.next(decoder.ImagePtr()));
        QApplication::processEvents();
        const double start = cpuNow();
        for (const auto& packets : s.frames) {
            for (const auto& packet : packets) {
                if (!decoder.DecodeImagePacket(packet)) state.SkipWithError("a tile was refused");
            }
            if (auto frame = copier.next(decoder.ImagePtr())) view.DrawOnSublayer(std::move(frame));
            QApplication::processEvents();
        }
        const double spent = cpuNow() - start;
        seconds += spent;
        frames += kFrames;
        state.SetIterationTime(spent);
        // The cache is let go of between runs, as an agent's flush would.
        decoder.disposeCache();
    }
    state.counters["view_fps"] = double(frames) / seconds;
}

class NoSender : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t, noxa::Bytes) override {}
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
};

// The session window's part the image flow talks to: the remote desktop
// view.
class ViewWindow : public viewer::ImageFlowWindow {
public:
    explicit ViewWindow(viewer::RemoteDesktop& view) : view_(view) {}
    void HandleImageReset(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight) override {
        view_.resetImage(int32_t(width), int32_t(height), screenWidth, screenHeight, false);
    }
    void HandleImageDraw(std::shared_ptr<const viewer::ScreenFrame> frame) override {
        view_.DrawOnSublayer(std::move(frame));
        ++frames;
    }
    int frames = 0;

private:
    viewer::RemoteDesktop& view_;
};

// Runs Qt's event loop for `seconds` and answers the process's processor
// use over that time, in percent of one core.
double runFor(double seconds) {
    QElapsedTimer wall;
    const double before = processSeconds();
    wall.start();
    QTimer::singleShot(int(seconds * 1000), qApp, [] { QApplication::exit(0); });
    QApplication::exec();
    return (processSeconds() - before) / (double(wall.nsecsElapsed()) * 1e-9) * 100;
}

void BM_QuietAndIdle(benchmark::State& state) {
    platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(qApp));
    viewer::RemoteDesktop view(nullptr);
    view.resize(1600, 900);
    view.setFitToWindow(true);
    view.show();
    auto window = std::make_shared<ViewWindow>(view);
    auto sender = std::make_shared<NoSender>();
    auto flow = viewer::ImageFlow::create(sender, [] { return true; }, {window, nullptr, nullptr, {}});
    flow->startCpuControllerTimer();
    platform::SerialQueue rd("rd");

    const ViewStream first = makeViewStream(1);
    fx::ImageStream stream(kWidth, kHeight);
    stream.setNextSequenceNumber(uint32_t(first.screen.size()) + 1);
    const fx::Picture small = fx::randomPicture(16, 16, fx::Palette::Rgb24, 5);
    auto feed = [&](Bytes packet) {
        rd.async([flow, packet = std::move(packet)] { flow->ProcessImagePacket(viewer::ImageFlow::kImagePacket, packet); });
    };
    for (const auto& packet : first.screen) feed(packet);
    runFor(1.5);

    double quiet = 0;
    double idle = 0;
    for (auto _ : state) {
        // One small change a second.
        uint32_t place = 0;
        QTimer changes;
        QObject::connect(&changes, &QTimer::timeout, [&] {
            place = (place + 97) % (kWidth - 16);
            feed(stream.packet(place, 500, 16, 16, image::kFormatRLE24, true, fx::encodeRLE24(small)));
        });
        changes.start(1000);
        quiet = runFor(6.0);
        changes.stop();
        // Nothing changes; the draw loop has gone idle after 0.9 s.
        runFor(1.0);
        idle = runFor(5.0);
        state.SetIterationTime(12.0);
    }
    state.counters["quiet_cpu_percent"] = quiet;
    state.counters["idle_cpu_percent"] = idle;
    state.counters["frames_drawn"] = window->frames;
    flow->stopCpuControllerTimer();
    flow->stopDrawThread();
    flow->disposeCache();
    rd.sync([] {});
    QApplication::processEvents();
    platform::MainQueue::install(nullptr);
}

}  // namespace

BENCHMARK(BM_ViewTenPercent)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5);
BENCHMARK(BM_QuietAndIdle)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    spdlog::set_level(spdlog::level::warn);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
