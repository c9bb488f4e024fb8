// Small frames read one at a time out of a large read-ahead, as a session
// reads a screen stream that arrives faster than it is taken: a peer sends a
// 1 MiB burst of length-prefixed frames over loopback, and only once it has
// all been written does the reader start, each frame's two reads (its 4-byte
// length, then its body) queued from the notice of the read before.
//
// Beside it, a floor measured in the same run on the same bursts: the burst
// taken by one read and split into frames in memory. Each benchmark reports
// both rates and their ratio (frames / floor); the time column is the frame
// reader's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/net/NetworkThread.h"
#include "platform/net/TcpListener.h"
#include "platform/net/TcpSocket.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kBurstSize = 1 << 20;
constexpr int64_t kHeaderTag = 0;
constexpr int64_t kBodyTag = 1;
constexpr int64_t kWholeTag = 2;

std::vector<uint8_t> burstOf(size_t frameSize) {
    const size_t body = frameSize - 4;
    std::vector<uint8_t> out;
    out.reserve(kBurstSize);
    uint8_t fill = 0;
    while (out.size() + frameSize <= kBurstSize) {
        out.insert(out.end(), {0, 0, uint8_t(body >> 8), uint8_t(body)});
        out.insert(out.end(), body, fill++);
    }
    return out;
}

uint32_t lengthAt(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The receiving end: frames read one by one, or the whole burst at once.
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
        if (tag == kWholeTag) {
            size_t frames = 0;
            for (size_t at = 0; at + 4 <= data.size(); at += 4 + lengthAt(data.data() + at)) {
                benchmark::DoNotOptimize(data[at + 4]);
                ++frames;
            }
            finish(frames);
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

void BM_SmallFramesFromReadAhead(benchmark::State& state) {
    const auto burst = burstOf(size_t(state.range(0)));
    const size_t frames = burst.size() / size_t(state.range(0));
    Pair pair;
    double framesSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        pair.send(burst);
        auto done = pair.reader->expect(frames);
        const auto start = Clock::now();
        pair.server->readExactly(4, std::nullopt, kHeaderTag);
        if (done.get() != frames) {
            state.SkipWithError("frames lost");
            break;
        }
        const double framesTime = std::chrono::duration<double>(Clock::now() - start).count();

        pair.send(burst);
        auto whole = pair.reader->expect(frames);
        const auto floorStart = Clock::now();
        pair.server->readExactly(burst.size(), std::nullopt, kWholeTag);
        if (whole.get() != frames) {
            state.SkipWithError("frames lost");
            break;
        }
        floorSeconds += std::chrono::duration<double>(Clock::now() - floorStart).count();

        framesSeconds += framesTime;
        state.SetIterationTime(framesTime);
    }
    const double total = double(state.iterations()) * double(frames);
    state.SetItemsProcessed(int64_t(total));
    state.SetBytesProcessed(int64_t(double(state.iterations()) * double(burst.size())));
    state.counters["frames_per_s"] = total / framesSeconds;
    state.counters["floor_frames_per_s"] = total / floorSeconds;
    state.counters["ratio"] = floorSeconds / framesSeconds;
}

}  // namespace

BENCHMARK(BM_SmallFramesFromReadAhead)->Arg(16)->Arg(64)->Arg(512)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
