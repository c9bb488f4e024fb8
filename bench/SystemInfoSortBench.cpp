// A 20,000-event log sorted by date with digit runs compared as numbers,
// as the events table does when the technician picks the date order, and
// its rows handed to the table's widget. Beside it, a floor measured in the
// same run: std::stable_sort of the same date texts with plain comparison.
// The benchmark reports both times and their ratio (floor / table).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "viewer/sysinfo/NoxaSystemInfoTableViewController.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds `count` events from a generator seeded with 7, so every run sorts the same dates in the
// same starting order; the other fields are fixed or cycle with the index.
std::shared_ptr<const viewer::NoxaSystemInfoParsingResult> eventLog(int count) {
    std::mt19937 random(7);
    std::vector<viewer::SystemInfoApplicationEvents> events(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& event = events[size_t(i)];
        // Pads to two digits, 7 to "07" and 12 to "12", so every date has the same width and plain
        // text order matches date order.
        const auto two = [](unsigned value) { return (value < 10 ? "0" : "") + std::to_string(value); };
        event.t = "event_information";
        event.dt = "2026-" + two(1 + random() % 12) + "-" + two(1 + random() % 28) + " " + two(random() % 24) + ":" +
                   two(random() % 60) + ":" + two(random() % 60);
        event.s = "Service Control Manager";
        event.c = "0";
        event.i = std::to_string(7000 + i % 100);
        event.m = "The service entered the running state (entry " + std::to_string(i) + ").";
    }
    auto result = std::make_shared<viewer::NoxaSystemInfoParsingResult>();
    result->dataType = 8;
    result->payload = std::move(events);
    return result;
}

void BM_SortEventsByDate(benchmark::State& state) {
    const auto log = eventLog(20000);
    // The date texts are copied out once, before the loop, so the floor sorts exactly what the
    // table sorts.
    std::vector<std::string> dates;
    for (const auto& event : *log->records<viewer::SystemInfoApplicationEvents>()) dates.push_back(*event.dt);

    // The table is set up once, with date order and numeric comparison chosen before the loop, so
    // each processResult only sorts and hands over rows; the reload handler just counts.
    auto table = std::make_shared<viewer::NoxaSystemInfoTableViewController>(viewer::SystemInfoTableKind::Events,
                                                                             nullptr);
    size_t resets = 0;
    table->setReloadHandler([&resets] { ++resets; });
    table->sortByKey(viewer::NoxaSystemInfoEventsKey::date());
    table->setNumericCompare(true);

    double tableSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        table->processResult(log);
        const double tableTime = std::chrono::duration<double>(Clock::now() - start).count();
        // The first record is read after the clock has stopped, so the sort's result is used
        // without its reading being counted.
        benchmark::DoNotOptimize(table->recordAt<viewer::SystemInfoApplicationEvents>(0));
        tableSeconds += tableTime;

        // The copy is made before the clock starts, so the floor's time is the sort alone, and
        // each round sorts the unsorted texts afresh.
        std::vector<std::string> texts = dates;
        start = Clock::now();
        std::stable_sort(texts.begin(), texts.end());
        floorSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(texts.data());
        state.SetIterationTime(tableTime);
    }
    state.counters["table_ms"] = tableSeconds / double(state.iterations()) * 1e3;
    state.counters["floor_ms"] = floorSeconds / double(state.iterations()) * 1e3;
    // Below 1 when the table is slower: 2 ms for the floor against 8 ms for the table gives 0.25.
    state.counters["ratio"] = floorSeconds / tableSeconds;
    benchmark::DoNotOptimize(resets);
}

}  // namespace

BENCHMARK(BM_SortEventsByDate)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::off);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
