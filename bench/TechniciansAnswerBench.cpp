// Reading the technicians answer of 10,000 technicians, which a technician
// waits on when the transfer dialog or the online list opens, against the
// floor of libxml2 parsing the same text alone.
//
// Each iteration times the reader and the floor on the same text, so that
// both see the same machine state; the counters give both rates and their
// ratio (floor time / reader time: 1 means the reading adds nothing).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "console/backend/VornRequestCommunicationRoutines.h"
#include "platform/XmlElement.h"

namespace {

std::string techniciansAnswer(size_t count) {
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><response><retcode>0x00000001</retcode>"
                       "<ntotalsessions>12345</ntotalsessions><techs>";
    for (size_t i = 0; i < count; ++i) {
        const auto id = std::to_string(i);
        text += "<tech><name>Technician Zo\xC3\xAB " + id + "</name><id>" + id + "</id><online>" +
                (i % 3 ? "True" : "False") + "</online><total>" + std::to_string(i % 7) + "</total></tech>";
    }
    return text + "</techs></response>";
}

void BM_TechniciansAnswer(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string text = techniciansAnswer(static_cast<size_t>(state.range(0)));
    double readerSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        const auto readerStart = Clock::now();
        const console::VornGetTechCommunicationSessionsResponse answer(text);
        benchmark::DoNotOptimize(answer.techSessions.data());
        const auto floorStart = Clock::now();
        auto root = platform::XmlElement::parse(text);
        benchmark::DoNotOptimize(root);
        const auto end = Clock::now();
        readerSeconds += std::chrono::duration<double>(floorStart - readerStart).count();
        floorSeconds += std::chrono::duration<double>(end - floorStart).count();
        if (answer.techSessions.size() != static_cast<size_t>(state.range(0))) state.SkipWithError("lost technicians");
    }
    const double answers = static_cast<double>(state.iterations());
    state.counters["answers_per_s"] = answers / readerSeconds;
    state.counters["floor_answers_per_s"] = answers / floorSeconds;
    state.counters["ratio"] = floorSeconds / readerSeconds;
}
BENCHMARK(BM_TechniciansAnswer)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
