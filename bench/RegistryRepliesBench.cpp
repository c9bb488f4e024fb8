// A registry key of 20,000 subkeys, as the agent answers a load of it:
// the answer checked, read and turned into the key's node, and each
// subkey's row text made as the tree shows it. Beside it, a floor measured
// in the same run: libxml2 reading the same text into a document and
// letting it go, the least a reading through libxml2 does. The benchmark
// reports both rates and their ratio (floor / decode); the time column is
// the decode's.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <string>

#include <spdlog/spdlog.h>

#include "fixtures/admin/SimulatedRegistry.h"
#include "platform/XmlElement.h"
#include "viewer/admin/YelmRegEditSources.h"
#include "viewer/admin/YelmRegistryEditService.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string subkeysReply(int count) {
    std::string text = "<reply><retcode>1</retcode><rootkey>HKLM</rootkey><keyname>SOFTWARE\\Classes</keyname><keys>";
    for (int i = 0; i < count; ++i) {
        text += "<k><n>SOFTWARE\\Classes\\.ext" + std::to_string(i) + "</n>" +
                (i % 10 == 0 ? "<u>user" + std::to_string(i % 7) + "</u>" : std::string()) + "</k>";
    }
    return text + "</keys><values><v><n></n><d>Classes</d><t>s</t></v></values></reply>";
}

void BM_LargeKey(benchmark::State& state, int count) {
    const std::string xml = subkeysReply(count);
    const noxa::Bytes packet = fixtures::SimulatedRegistry::replyPacket(18, xml);
    auto decodeAndShow = [&packet] {
        const auto reply = viewer::YelmRegistryEditService::decodeReply(packet);
        const auto node = viewer::YelmRegistryEditService::buildResultNode(*reply);
        size_t characters = 0;
        for (const auto& child : node->childs) characters += viewer::YelmRegEditDataSource::cellText(*child).size();
        benchmark::DoNotOptimize(characters);
        return node->childs.size();
    };
    // One untimed round first, so that both sides find their memory mapped.
    decodeAndShow();
    benchmark::DoNotOptimize(platform::XmlElement::parse(xml));
    double decodeSeconds = 0;
    double floorSeconds = 0;
    size_t rows = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        rows = decodeAndShow();
        const double decodeTime = std::chrono::duration<double>(Clock::now() - start).count();
        // The floor lets its document go inside its time, as the decode
        // lets go of everything it built inside its own.
        start = Clock::now();
        benchmark::DoNotOptimize(platform::XmlElement::parse(xml));
        floorSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        decodeSeconds += decodeTime;
        state.SetIterationTime(decodeTime);
    }
    if (rows != size_t(count)) state.SkipWithError("the answer lost subkeys");
    const double bytes = double(state.iterations()) * double(xml.size());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["decode_MBps"] = bytes / decodeSeconds / 1e6;
    state.counters["floor_MBps"] = bytes / floorSeconds / 1e6;
    state.counters["ratio"] = floorSeconds / decodeSeconds;
}

}  // namespace

BENCHMARK_CAPTURE(BM_LargeKey, Subkeys20000, 20000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::off);
    // Freed memory stays with the process, so neither side pays the other's
    // page faults.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
