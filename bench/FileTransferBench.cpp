// File transfer throughput: a 256 MiB file downloaded and uploaded through
// the transfer queue and its engines, over a real session connection to the
// simulated agent on loopback, both directions enciphered (AES-256-CTR with
// a signed stream). Beside each, a floor measured in the same run on the
// same connection: the same bytes moved through the session stream alone,
// as packets of the engines' block size, in the same direction, with no
// requests, acknowledgements, checksums or files. In both, the simulated
// agent frames on one thread while its network thread reads and writes, so
// that the two differ by the engines' work and not by how the agent is
// threaded. Each benchmark runs five times, floor and engines back to back,
// and reports the median of the five ratios (engine rate / stream rate)
// with the lowest and highest, and the median rates; the time column is the
// engine's.
//
// Files live in a fresh temporary folder that is removed at the end.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "fixtures/FakeAgent.h"
#include "fixtures/FrameReader.h"
#include "fixtures/files/RemoteFileSystem.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TcpSocket.h"
#include "viewer/codec/StreamCipher.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/files/FTPModel.h"
#include "viewer/files/FTPTransferPackets.h"
#include "viewer/files/FTPTransferQueue.h"

namespace {

namespace fs = std::filesystem;
namespace packets = viewer::FTPTransferPackets;
using noxa::Bytes;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kFileSize = 256ull * 1024 * 1024;
constexpr uint64_t kBlocks = kFileSize / packets::kBlockSize;
// A packet type that no feature of the session uses, for the floor.
constexpr uint32_t kStreamPacket = 0x7E00;
constexpr auto kLimit = std::chrono::minutes(5);

// Incompressible, so that the codec's compression attempt costs the floor
// and the engines alike and never pays.
Bytes noise(size_t size, uint64_t seed) {
    Bytes out(size);
    uint64_t x = seed | 1;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(out.data() + i, &x, 8);
    }
    for (; i < size; ++i) out[i] = uint8_t(x >> (8 * (i % 8)));
    return out;
}

bool sameContents(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
    std::ifstream left(a, std::ios::binary);
    std::ifstream right(b, std::ios::binary);
    Bytes x(1 << 20);
    Bytes y(1 << 20);
    while (left && right) {
        left.read(reinterpret_cast<char*>(x.data()), std::streamsize(x.size()));
        right.read(reinterpret_cast<char*>(y.data()), std::streamsize(y.size()));
        if (left.gcount() != right.gcount() || std::memcmp(x.data(), y.data(), size_t(left.gcount())) != 0)
            return false;
    }
    return left.eof() && right.eof();
}

// Counts the floor's bytes on the queue the transfer packets use.
class StreamCounter : public viewer::PacketReceiver {
public:
    void receivePacket(uint32_t, noxa::ByteView data) override { bytes.fetch_add(data.size()); }
    std::atomic<uint64_t> bytes{0};
};

// A temporary folder with the agent's side ("remote") and the viewer's
// ("local"), the simulated agent answering file requests from the remote
// one on a network thread of its own, and an enciphered session connection
// to it with the transfer queue's worker running.
class Session {
public:
    Session() {
        using namespace std::chrono_literals;
        root_ = fs::temp_directory_path() / ("farlink-transfer-bench-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        remote = root_ / "remote";
        local = root_ / "local";
        fs::create_directories(remote);
        fs::create_directories(local);
        files_ = std::make_shared<fixtures::RemoteFileSystem>(remote.string());

        platform::MainQueue::install(main_);
        network_ = std::make_unique<platform::NetworkThread>();
        agentNetwork_ = std::make_unique<platform::NetworkThread>();
        agent_ = fixtures::FakeAgent::listen(*agentNetwork_, *main_);
        if (!agent_) return;
        agent_->setPacketHandler([this, weak = std::weak_ptr<fixtures::FakeAgent>(agent_),
                                  files = files_](const viewer::VuPacket& p) {
            if (p.type == kStreamPacket) {
                agentBytes_.fetch_add(p.data.size());
                return;
            }
            auto reply = files->answer(p.type, p.data);
            if (!reply) return;
            agentFraming_->async([weak, reply = std::move(*reply)] {
                if (const auto held = weak.lock()) held->send(reply.type, reply.body);
            });
        });
        socket_ = platform::TcpSocket::create(*network_);
        reader_ = fixtures::FrameReader::feed(socket_, *network_, [this] { return std::atomic_load(&connection_); });
        if (!socket_->connect("127.0.0.1", agent_->port(), 2s) || !agent_->waitForViewer() ||
            !main_->runUntil([this] { return reader_->connected(); }, 5s))
            return;
        // As the gateway connection does: small requests leave at once.
        socket_->setNoDelay(true);
        auto made = viewer::VuConnection::initWithSocket(socket_, 0, false, {});
        made->setConnectionState(viewer::VuConnection::kSessionState);

        // Keys as a login leaves them: each side's outgoing key is the
        // other's incoming one.
        const Bytes viewerKey = noise(256, 11);
        const Bytes agentKey = noise(256, 23);
        made->packetEncoder().SetEncryptionKey(viewerKey, viewer::kCipherAes256Ctr, true);
        made->packetDecoder().SetEncryptionKey(agentKey, viewer::kCipherAes256Ctr, true);
        agent_->setIncomingKey(viewerKey, viewer::kCipherAes256Ctr, true);
        agent_->setOutgoingKey(agentKey, viewer::kCipherAes256Ctr, true);

        made->registerPackets("bench-stream", {{kStreamPacket, kStreamPacket, viewer::PacketQueue::FileTransfer}},
                              counter_);
        model_ = viewer::FTPModel::create(*made, made, std::weak_ptr<viewer::FTPModelDelegate>());
        model_->setRemotePlatform(viewer::kRemoteLinux, true);
        transfers_ = viewer::FTPTransferQueue::create(*made, made, model_,
                                                      std::weak_ptr<viewer::FTPTransferQueueDelegate>());
        transfers_->StartFTPThread();
        std::atomic_store(&connection_, made);
        ready_ = true;
    }

    ~Session() {
        if (transfers_) transfers_->StopFTPThread();
        // No packet reaches the agent's queues once they are gone.
        if (agent_) agent_->setPacketHandler({});
        if (agentNetwork_) agentNetwork_->sync([] {});
        agentFraming_.reset();
        transfers_.reset();
        model_.reset();
        std::atomic_store(&connection_, std::shared_ptr<viewer::VuConnection>());
        if (network_) network_->sync([] {});
        if (agentNetwork_) agentNetwork_->sync([] {});
        main_->drain();
        agent_.reset();
        reader_.reset();
        socket_.reset();
        network_.reset();
        agentNetwork_.reset();
        main_->drain();
        platform::MainQueue::install(nullptr);
        std::error_code error;
        fs::remove_all(root_, error);
    }

    bool ready() const { return ready_; }

    // The floor, agent to viewer: packets of a download block's size.
    bool streamDown() {
        const Bytes packet = noise(packets::kBlockReplyHeader + packets::kBlockSize, 5);
        const uint64_t total = counter_->bytes.load() + kBlocks * packet.size();
        for (uint64_t i = 0; i < kBlocks; ++i)
            if (!agent_->send(kStreamPacket, packet)) return false;
        return main_->runUntil([&] { return counter_->bytes.load() >= total; }, kLimit);
    }

    // The floor, viewer to agent: packets of an upload block's size.
    bool streamUp() {
        const Bytes packet = noise(packets::kUploadBlockHeader + packets::kBlockSize, 7);
        const uint64_t total = agentBytes_.load() + kBlocks * packet.size();
        const auto connection = std::atomic_load(&connection_);
        for (uint64_t i = 0; i < kBlocks; ++i) connection->sendPacketWithType(kStreamPacket, Bytes(packet));
        return main_->runUntil([&] { return agentBytes_.load() >= total; }, kLimit);
    }

    bool download(const std::string& name, const fs::path& into) {
        auto element = viewer::FTPElement::CreateFileElement(name, "/" + name);
        element->setSize(std::to_string(fs::file_size(remote / name)));
        transfers_->AddElementsToDownload({element}, into.string(), false, false);
        return waitForLast();
    }

    bool upload(const fs::path& file, const std::string& remoteFolder) {
        transfers_->AddElementsToUpload({viewer::FTPElement::CreateFileElement(file.filename().string(), file.string())},
                                        remoteFolder);
        return waitForLast();
    }

    fs::path remote;
    fs::path local;

private:
    // The element just queued ends as finished (or failed).
    bool waitForLast() {
        const auto items = transfers_->GetCurrentItemsOnList();
        if (items.empty()) return false;
        const auto element = items.back();
        const auto ended = [&] {
            const auto state = element->State();
            return state == viewer::FTPQueueElement::kFinished || state == viewer::FTPQueueElement::kFailed;
        };
        return main_->runUntil(ended, kLimit) && element->State() == viewer::FTPQueueElement::kFinished;
    }

    fs::path root_;
    std::shared_ptr<platform::HeadlessMainQueue> main_ = std::make_shared<platform::HeadlessMainQueue>();
    std::shared_ptr<fixtures::RemoteFileSystem> files_;
    std::unique_ptr<platform::NetworkThread> network_;
    // The agent is a peer of its own: its reading, answering and framing
    // must not queue behind the viewer's on one thread.
    std::unique_ptr<platform::NetworkThread> agentNetwork_;
    // The agent frames its replies on a thread of its own, as the floor's
    // sender frames on the main thread: in both measurements one thread
    // frames while the network thread reads, answers and writes.
    std::unique_ptr<platform::SerialQueue> agentFraming_ = std::make_unique<platform::SerialQueue>("agent framing");
    std::shared_ptr<fixtures::FakeAgent> agent_;
    std::atomic<uint64_t> agentBytes_{0};
    std::shared_ptr<platform::TcpSocket> socket_;
    std::shared_ptr<fixtures::FrameReader> reader_;
    std::shared_ptr<viewer::VuConnection> connection_;
    std::shared_ptr<StreamCounter> counter_ = std::make_shared<StreamCounter>();
    std::shared_ptr<viewer::FTPModel> model_;
    std::shared_ptr<viewer::FTPTransferQueue> transfers_;
    bool ready_ = false;
};

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

template <class Step>
double timed(Step&& step, benchmark::State& state, const char* failure) {
    const auto start = Clock::now();
    const bool done = step();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!done) state.SkipWithError(failure);
    return seconds;
}

// The runs of one benchmark: each run measures the floor and the engines
// back to back, so that each ratio compares the two under the same load.
struct Runs {
    std::vector<double> engine;
    std::vector<double> stream;

    void add(double engineSeconds, double streamSeconds) {
        engine.push_back(engineSeconds);
        stream.push_back(streamSeconds);
    }
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median of the runs' ratios (floor time / engine time) with their
// spread, and the median rates.
void report(benchmark::State& state, const Runs& runs) {
    std::vector<double> ratios, engineRates, streamRates;
    for (size_t i = 0; i < runs.engine.size(); ++i) {
        ratios.push_back(runs.stream[i] / runs.engine[i]);
        engineRates.push_back(double(kFileSize) / runs.engine[i] / 1e6);
        streamRates.push_back(double(kFileSize) / runs.stream[i] / 1e6);
    }
    state.SetBytesProcessed(int64_t(double(state.iterations()) * double(kFileSize)));
    state.counters["engine_MBps"] = median(engineRates);
    state.counters["stream_MBps"] = median(streamRates);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
}

void BM_Download(benchmark::State& state) {
    Session session;
    if (!session.ready()) {
        state.SkipWithError("no session with the agent");
        return;
    }
    writeFile(session.remote / "source.bin", noise(kFileSize, 3));
    Runs runs;
    for (auto _ : state) {
        const fs::path into = session.local / ("down-" + std::to_string(state.iterations()));
        fs::create_directories(into);
        const double stream = timed([&] { return session.streamDown(); }, state, "stream floor failed");
        const double engine = timed([&] { return session.download("source.bin", into); }, state, "download failed");
        runs.add(engine, stream);
        state.SetIterationTime(engine);
        state.PauseTiming();
        if (!sameContents(session.remote / "source.bin", into / "source.bin"))
            state.SkipWithError("downloaded file differs");
        fs::remove_all(into);
        state.ResumeTiming();
    }
    report(state, runs);
}

void BM_Upload(benchmark::State& state) {
    Session session;
    if (!session.ready()) {
        state.SkipWithError("no session with the agent");
        return;
    }
    const fs::path source = session.local / "source.bin";
    writeFile(source, noise(kFileSize, 9));
    Runs runs;
    for (auto _ : state) {
        const std::string folder = "/up-" + std::to_string(state.iterations());
        const double stream = timed([&] { return session.streamUp(); }, state, "stream floor failed");
        const double engine = timed([&] { return session.upload(source, folder); }, state, "upload failed");
        runs.add(engine, stream);
        state.SetIterationTime(engine);
        state.PauseTiming();
        const fs::path landed = session.remote / folder.substr(1);
        if (!sameContents(source, landed / "source.bin")) state.SkipWithError("uploaded file differs");
        fs::remove_all(landed);
        state.ResumeTiming();
    }
    report(state, runs);
}

}  // namespace

BENCHMARK(BM_Download)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);  // the engines' per-transfer lines would break up the table
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
