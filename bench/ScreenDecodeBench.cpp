// Replays a recorded 1920x1080 screen stream through the whole screen
// decode path (packet checks, codecs, block copies, block cache) into the
// frame buffer: first a full screen of JPEG tiles, then updates in the
// delta and run-length formats and recalls of cached tiles.
//
// BM_FullScreenJpeg decodes the full screen of JPEG tiles (with the agent's
// block cache, as sessions have it, and without) and, in the same run, tile
// for tile in turn, the same tiles with plain tjDecompress2 into a flat
// buffer (one decompressor, no checks, no copies): it reports both rates,
// their ratio (plain time / decoder time) and full screens per second
// through the decoder, and the share of the decoder's time that the payload
// checksum takes. BM_RecordedStream replays the whole stream and reports full
// screens and update frames per second. Times are the thread's processor
// time, on one core.

#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include <spdlog/spdlog.h>

#include "ScreenBenchSupport.h"
#include "fixtures/screen/ScreenBlockEncoder.h"
#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"
#include "viewer/screen/ImgDecode.h"

namespace {

using namespace screenbench;

using noxa::Bytes;
namespace fx = test::screen;
namespace image = viewer::image;

constexpr int kJpegQuality = 80;
constexpr int kUpdateFrames = 20;

struct Tile {
    uint32_t x, y;
    Bytes jpeg;
};

// The recording: the screen's JPEG tiles as packets, then the update frames,
// each a list of packets.
struct Recording {
    std::vector<Tile> tiles;
    std::vector<Bytes> screenPackets;
    std::vector<std::vector<Bytes>> updateFrames;
    size_t updateBytes = 0;
};

const Recording& recording() {
    static const Recording recorded = [] {
        Recording r;
        // The desktop in the frame's own bottom-up row order.
        const fx::Picture desktop = fx::desktopPicture(kWidth, kHeight, 7);
        fx::ImageStream stream(kWidth, kHeight);
        for (uint32_t y = 0; y < kHeight; y += kTileHeight) {
            for (uint32_t x = 0; x < kWidth; x += kTileWidth) {
                Tile tile{x, y, fx::encodeJpeg(regionOf(desktop, x, y, kTileWidth, kTileHeight), kJpegQuality)};
                r.screenPackets.push_back(
                    stream.packet(x, y, kTileWidth, kTileHeight, image::kFormatJpeg32, true, tile.jpeg));
                r.tiles.push_back(std::move(tile));
            }
        }
        // Updates: typing and scrolling in windows (RLE 15-bit deltas and
        // 3-3-2 deltas), repainted panels (24-bit runs), and tiles the agent
        // recalls from the cache.
        for (int frame = 0; frame < kUpdateFrames; ++frame) {
            std::vector<Bytes> packets;
            for (int block = 0; block < 4; ++block) {
                const uint32_t x = uint32_t((frame * 97 + block * 401) % (kWidth - 256));
                const uint32_t y = uint32_t((frame * 53 + block * 211) % (kHeight - 64));
                const fx::Picture before = regionOf(desktop, x, y, 256, 64);
                const fx::Picture after15 =
                    fx::changedPicture(before, fx::Palette::Rgb15, 20, uint32_t(frame * 8 + block));
                packets.push_back(
                    stream.packet(x, y, 256, 64, image::kFormatRLE15, false, fx::encodeDeltaRLE15(before, after15)));
                const fx::Picture after332 =
                    fx::changedPicture(before, fx::Palette::Rgb332, 30, uint32_t(frame * 8 + block + 4));
                packets.push_back(
                    stream.packet(x, y, 256, 64, image::kFormatRLE332, false, fx::encodeDeltaRLE332(before, after332)));
                const fx::Picture panel = fx::randomPicture(320, 120, fx::Palette::Rgb24, uint32_t(frame * 8 + block));
                const fx::Picture flat = fx::changedPicture(fx::flatPicture(320, 120, 235, 235, 235),
                                                            fx::Palette::Rgb24, 40, uint32_t(frame));
                packets.push_back(stream.packet(x % (kWidth - 320), y % (kHeight - 120), 320, 120, image::kFormatRLE24,
                                                true, fx::encodeRLE24(block % 2 ? flat : panel)));
            }
            for (int recall = 0; recall < 6; ++recall) {
                // The tile three further on, drawn in this tile's place.
                const size_t tile = size_t(frame * 7 + recall * 5) % r.tiles.size();
                packets.push_back(stream.cachedBlock(r.tiles[tile].x, r.tiles[tile].y, kTileWidth, kTileHeight,
                                                     uint32_t((tile + 3) % r.tiles.size()) + 1));
            }
            for (const auto& p : packets) r.updateBytes += p.size();
            r.updateFrames.push_back(std::move(packets));
        }
        return r;
    }();
    return recorded;
}

// One long-lived decoder, as in a session: the recording is replayed again
// and again with the sequence numbers running on (and the cached-block
// references following them), and after each replay the agent's flush
// reply drops that replay's blocks from the cache. The renumbering and the
// flush run outside the measured time.
class Replayer {
public:
    explicit Replayer(std::vector<Bytes> packets, bool blockCache = true)
        : session_(std::make_shared<CachingSession>(blockCache)), decoder_(session_), packets_(std::move(packets)) {}

    // Renumbers the packets for the next replay.
    void prepare() {
        if (replays_ == 0) return;
        for (auto& packet : packets_) {
            auto header = image::readHeader(packet.data());
            Bytes payload(packet.begin() + image::kHeaderSize, packet.end());
            header.sequenceNumber += uint32_t(packets_.size());
            if (header.format == image::kFormatCached) {
                noxa::storeLE32(payload.data(), noxa::loadLE32(payload.data()) + uint32_t(packets_.size()));
            }
            packet = image::makePacket(header, payload);
        }
    }

    bool replay(size_t from, size_t to) {
        bool ok = true;
        for (size_t i = from; i < to; ++i) ok = decoder_.DecodeImagePacket(packets_[i]) && ok;
        return ok;
    }

    // The agent's flush reply for this replay's blocks.
    void finish() {
        Bytes reply(packets_.size() * 4);
        for (size_t i = 0; i < packets_.size(); ++i) {
            noxa::storeLE32(reply.data() + 4 * i, image::readHeader(packets_[i].data()).sequenceNumber);
        }
        decoder_.processCacheFlushResponse(reply);
        ++replays_;
    }

private:
    std::shared_ptr<CachingSession> session_;
    viewer::ImgDecode decoder_;
    std::vector<Bytes> packets_;
    uint32_t replays_ = 0;
};

// The floor: the same tiles with plain tjDecompress2 into a flat RGBA frame.
class PlainDecode {
public:
    PlainDecode() : handle_(tjInitDecompress()), frame_(size_t(kWidth) * kHeight * 4) {}
    ~PlainDecode() { tjDestroy(handle_); }

    bool run(const Tile& tile) {
        uint8_t* target = frame_.data() + (size_t(kHeight - tile.y - kTileHeight) * kWidth + tile.x) * 4;
        const bool drawn = tjDecompress2(handle_, tile.jpeg.data(), tile.jpeg.size(), target, int(kTileWidth),
                                         int(kWidth) * 4, int(kTileHeight), TJPF_RGBA, TJFLAG_ACCURATEDCT) == 0;
        benchmark::DoNotOptimize(frame_.data());
        return drawn;
    }

private:
    tjhandle handle_;
    Bytes frame_;
};

// state.range(0): whether the agent has the block cache (each tile is then
// also copied into it).
void BM_FullScreenJpeg(benchmark::State& state) {
    const Recording& r = recording();
    Replayer replayer(r.screenPackets, state.range(0) != 0);
    PlainDecode plain;
    double decoderSeconds = 0;
    double plainSeconds = 0;
    double checksumSeconds = 0;
    for (auto _ : state) {
        replayer.prepare();
        // Tile by tile, the decoder's and the plain decode's in turn: on a
        // shared machine both then run under the same load.
        double decoderTime = 0;
        for (size_t i = 0; i < r.tiles.size(); ++i) {
            double start = cpuNow();
            if (!replayer.replay(i, i + 1)) state.SkipWithError("a tile was refused");
            decoderTime += cpuNow() - start;
            start = cpuNow();
            if (!plain.run(r.tiles[i])) state.SkipWithError("plain decode failed");
            plainSeconds += cpuNow() - start;
        }
        // The payload checksum every packet must pass, measured on its own:
        // the share of the decoder's time that is the protocol's.
        const double start = cpuNow();
        for (const auto& tile : r.tiles) benchmark::DoNotOptimize(noxa::VuCRC32::CRC32(tile.jpeg));
        checksumSeconds += cpuNow() - start;
        decoderSeconds += decoderTime;
        state.SetIterationTime(decoderTime);
        replayer.finish();
    }
    const double frames = double(state.iterations());
    state.counters["decoder_fps"] = frames / decoderSeconds;
    state.counters["plain_fps"] = frames / plainSeconds;
    state.counters["ratio"] = plainSeconds / decoderSeconds;
    state.counters["checksum_share"] = checksumSeconds / decoderSeconds;
    size_t jpegBytes = 0;
    for (const auto& tile : r.tiles) jpegBytes += tile.jpeg.size();
    state.counters["jpeg_bits_per_pixel"] = double(jpegBytes) * 8 / (double(kWidth) * kHeight);
}

void BM_RecordedStream(benchmark::State& state) {
    const Recording& r = recording();
    std::vector<Bytes> all = r.screenPackets;
    for (const auto& frame : r.updateFrames) all.insert(all.end(), frame.begin(), frame.end());
    Replayer replayer(all);
    double screenSeconds = 0;
    double updateSeconds = 0;
    for (auto _ : state) {
        replayer.prepare();
        double start = cpuNow();
        if (!replayer.replay(0, r.screenPackets.size())) state.SkipWithError("a tile was refused");
        const double screenTime = cpuNow() - start;
        start = cpuNow();
        if (!replayer.replay(r.screenPackets.size(), all.size())) state.SkipWithError("an update was refused");
        const double updateTime = cpuNow() - start;
        screenSeconds += screenTime;
        updateSeconds += updateTime;
        state.SetIterationTime(screenTime + updateTime);
        replayer.finish();
    }
    state.counters["screen_fps"] = double(state.iterations()) / screenSeconds;
    state.counters["update_fps"] = double(state.iterations()) * kUpdateFrames / updateSeconds;
    state.counters["update_MBps"] = double(state.iterations()) * double(r.updateBytes) / updateSeconds / 1e6;
}

}  // namespace

// Five runs, so that the table reads the median ratio.
BENCHMARK(BM_FullScreenJpeg)
    ->ArgName("cache")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(BM_RecordedStream)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);  // the decoder's size lines would break up the table
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    recording();  // built before the clock runs
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
