// Small frames read one at a time out of a large read-ahead, as a session
// reads a screen stream that arrives faster than it is taken: a peer sends a
// 1 MiB burst of length-prefixed frames over loopback, and only once it has
// all been written does the reader start, each frame's two reads (its 4-byte
// length, then its body) queued from the notice of the read before.
//
// Beside it, in the same run, the same frames read the same way out of a
// read-ahead a quarter the size: the peer sends them in bursts of 256 KiB,
// each read out before the next is sent (smaller bursts would measure the
// reader's waking up more than its reads). A read that costs more the more
// is read ahead (the buffer moved down after every read, say) makes the
// large read-ahead the slower; the ratio (large / small, in frames a
// second) shows it. The time column is the large read-ahead's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/net/NetworkThread.h"
#include "platform/net/TcpListener.h"
#include "platform/net/TcpSocket.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kBurstSize = 1 << 20;
constexpr size_t kSmallBurstSize = 256 << 10;
constexpr int64_t kHeaderTag = 0;
constexpr int64_t kBodyTag = 1;

std::vector<uint8_t> burstOf(size_t frameSize, size_t burstSize) {
    const size_t body = frameSize - 4;
    std::vector<uint8_t> out;
    out.reserve(burstSize);
    uint8_t fill = 0;
    while (out.size() + frameSize <= burstSize) {
        out.insert(out.end(), {0, 0, uint8_t(body >> 8), uint8_t(body)});
        out.insert(out.end(), body, fill++);
    }
    return out;
}

uint32_t lengthAt(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The receiving end: frames read one by one.
class Reader : public platform::TcpSocketDelegate {
public:
    std::future<size_t> expect(size_t frames) {
        std::lock_guard lock(mutex_);
        wanted_ = frames;
        got_ = 0;
        done_ = std::promise<size_t>();
        return done_.get_future();
    }

    void socketDidRead(platform::TcpSocket& socket, std::vector<uint8_t> data, int64_t tag) override {
        if (tag == kHeaderTag) {
            socket.readExactly(lengthAt(data.data()), std::nullopt, kBodyTag);
            return;
        }
        benchmark::DoNotOptimize(data.data());
        if (++got_ == wanted_) {
            finish(got_);
        } else {
            socket.readExactly(4, std::nullopt, kHeaderTag);
        }
    }

private:
    void finish(size_t frames) {
        std::lock_guard lock(mutex_);
        done_.set_value(frames);
    }

    std::mutex mutex_;
    std::promise<size_t> done_;
    // Set before the reads are queued, then used by the notices alone.
    size_t wanted_ = 0;
    size_t got_ = 0;
};

class Writer : public platform::TcpSocketDelegate {
public:
    std::future<void> expect() {
        std::lock_guard lock(mutex_);
        written_ = std::promise<void>();
        return written_.get_future();
    }
    void socketDidWrite(platform::TcpSocket&, int64_t, size_t) override {
        std::lock_guard lock(mutex_);
        written_.set_value();
    }

private:
    std::mutex mutex_;
    std::promise<void> written_;
};

class Accepted : public platform::TcpListenerDelegate {
public:
    void listenerDidAccept(platform::TcpListener&, std::shared_ptr<platform::TcpSocket> socket) override {
        accepted.set_value(std::move(socket));
    }
    std::promise<std::shared_ptr<platform::TcpSocket>> accepted;
};

// A connected pair over loopback on its own network thread.
struct Pair {
    Pair() {
        listener = platform::TcpListener::create(network, accepts);
        listener->listen("127.0.0.1", 0);
        client = platform::TcpSocket::create(network, writer);
        client->connect("127.0.0.1", listener->localPort(), 5s);
        server = accepts->accepted.get_future().get();
        server->setDelegate(reader);
    }
    ~Pair() {
        client.reset();
        server.reset();
        listener.reset();
    }

    // Sends the burst and waits until it has all been written; the
    // receiving side reads it ahead meanwhile.
    void send(const std::vector<uint8_t>& burst) {
        auto written = writer->expect();
        client->write(burst, std::nullopt, 0);
        written.wait();
        network.sync([] {});
    }

    platform::NetworkThread network;
    std::shared_ptr<Accepted> accepts = std::make_shared<Accepted>();
    std::shared_ptr<Reader> reader = std::make_shared<Reader>();
    std::shared_ptr<Writer> writer = std::make_shared<Writer>();
    std::shared_ptr<platform::TcpListener> listener;
    std::shared_ptr<platform::TcpSocket> client;
    std::shared_ptr<platform::TcpSocket> server;
};

// Reads `frames` frames one by one out of what `pair` has read ahead; the
// seconds it took, or none when frames were lost.
std::optional<double> readFrames(Pair& pair, size_t frames) {
    auto done = pair.reader->expect(frames);
    const auto start = Clock::now();
    pair.server->readExactly(4, std::nullopt, kHeaderTag);
    if (done.get() != frames) return std::nullopt;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SmallFramesFromReadAhead(benchmark::State& state) {
    const size_t frameSize = size_t(state.range(0));
    const auto burst = burstOf(frameSize, kBurstSize);
    const auto smallBurst = burstOf(frameSize, kSmallBurstSize);
    const size_t frames = burst.size() / frameSize;
    const size_t smallFrames = smallBurst.size() / frameSize;
    Pair pair;
    double largeSeconds = 0;
    double smallSeconds = 0;
    size_t smallTotal = 0;
    for (auto _ : state) {
        pair.send(burst);
        const auto large = readFrames(pair, frames);
        if (!large) {
            state.SkipWithError("frames lost");
            break;
        }
        for (size_t sent = 0; sent < frames; sent += smallFrames) {
            pair.send(smallBurst);
            const auto small = readFrames(pair, smallFrames);
            if (!small) {
                state.SkipWithError("frames lost");
                return;
            }
            smallSeconds += *small;
            smallTotal += smallFrames;
        }
        largeSeconds += *large;
        state.SetIterationTime(*large);
    }
    const double total = double(state.iterations()) * double(frames);
    state.SetItemsProcessed(int64_t(total));
    state.SetBytesProcessed(int64_t(double(state.iterations()) * double(burst.size())));
    state.counters["frames_per_s"] = total / largeSeconds;
    state.counters["small_read_ahead_frames_per_s"] = double(smallTotal) / smallSeconds;
    state.counters["ratio"] = (total / largeSeconds) / (double(smallTotal) / smallSeconds);
}

}  // namespace

BENCHMARK(BM_SmallFramesFromReadAhead)->Arg(16)->Arg(64)->Arg(512)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
