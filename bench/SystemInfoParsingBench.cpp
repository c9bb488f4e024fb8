// Category replies parsed into the rows and records of their tables: a
// 3,000-process list and a 20,000-event log, as a large remote computer
// sends them. Beside each, a floor measured in the same run: libxml2
// reading the same text into a document, which every parse has to do
// first. Each benchmark reports both rates and their ratio (floor / parse);
// the time column is the parse's.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <string>

#include <spdlog/spdlog.h>

#include "platform/XmlElement.h"
#include "viewer/sysinfo/NoxaSystemInfoParsingOperation.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string processReply(int count) {
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<procs>";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "<proc><n>process-" + n + ".exe</n><c>" + std::to_string(i % 100) + "</c><p>" + std::to_string(1000 + i) +
                "</p><m>" + std::to_string(1024 * (i % 700)) + "</m><pr>" + std::to_string(i % 25) + "</pr><tc>" +
                std::to_string(i % 60) + "</tc><hc>" + std::to_string(i * 3) + "</hc><ua>ACME\\user" +
                std::to_string(i % 40) + "</ua><ml>" + std::to_string(i % 10) + "</ml></proc>";
    }
    return text + "</procs>";
}

std::string eventReply(int count) {
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<evnts>";
    for (int i = 0; i < count; ++i) {
        text += "<evnt><t>" + std::to_string(1 + i % 5) + "</t><dt>2026-12-01 10:" + std::to_string(10 + i % 50) +
                ":00</dt><s>Service Control Manager</s><c>0</c><i>" + std::to_string(7000 + i % 100) +
                "</i><u>N/A</u><cn>WS-042.acme.local</cn><m>The Background Intelligent Transfer Service entered the "
                "running state (entry " +
                std::to_string(i) + ").</m></evnt>";
    }
    return text + "</evnts>";
}

void BM_ParseReply(benchmark::State& state, int64_t dataType, std::string (*make)(int), int count) {
    const std::string raw = make(count);
    const std::string prepared = viewer::NoxaSystemInfoParsingOperation::preparedText(raw);
    const viewer::SystemInfoTexts texts = [](const std::string& key) { return key; };
    // One untimed round first, so that both sides find their memory mapped.
    viewer::NoxaSystemInfoParsingOperation::operationWithRawData(dataType, raw, texts)->runNow();
    benchmark::DoNotOptimize(platform::XmlElement::parse(prepared));
    double parseSeconds = 0;
    double floorSeconds = 0;
    size_t items = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto operation = viewer::NoxaSystemInfoParsingOperation::operationWithRawData(dataType, raw, texts);
        operation->runNow();
        const double parseTime = std::chrono::duration<double>(Clock::now() - start).count();
        items = operation->result()->count();
        start = Clock::now();
        const auto document = platform::XmlElement::parse(prepared);
        floorSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(document);
        parseSeconds += parseTime;
        state.SetIterationTime(parseTime);
    }
    if (items != size_t(count)) state.SkipWithError("the parse lost items");
    const double bytes = double(state.iterations()) * double(raw.size());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["parse_MBps"] = bytes / parseSeconds / 1e6;
    state.counters["floor_MBps"] = bytes / floorSeconds / 1e6;
    state.counters["ratio"] = floorSeconds / parseSeconds;
}

}  // namespace

BENCHMARK_CAPTURE(BM_ParseReply, Processes3000, int64_t(2), processReply, 3000)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseReply, Events20000, int64_t(8), eventReply, 20000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::off);
    // Memory freed at the end of one measurement stays with the process, so
    // that neither side pays the other's page faults: otherwise whichever
    // parse runs first after a free maps its document afresh.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
