// The devices tab rebuilt for a tree of 20,000 devices in 400 groups with a
// search term and the name order: the search over the tree, the tree's top
// rows, the table's rows after the offline filter, and the sort. Beside it,
// a floor measured in the same run: a plain substring scan of the same
// device names followed by std::stable_sort of the matches. The benchmark
// reports both times and their ratio (floor / tab).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "console/devices/DevicesTabModel.h"
#include "console/devices/MyComputersModel.h"

namespace {

using Clock = std::chrono::steady_clock;
using console::Computer;
using console::ComputerGroup;

constexpr int kDevices = 20000;
constexpr int kGroups = 400;

std::shared_ptr<ComputerGroup> largeTree() {
    std::mt19937 random(11);
    auto root = ComputerGroup::init();
    root->name = "My devices";
    std::vector<std::shared_ptr<ComputerGroup>> groups;
    for (int i = 0; i < kGroups; ++i) {
        auto group = ComputerGroup::init();
        group->ID = std::to_string(1000 + i);
        group->name = "Site " + std::to_string(i);
        // Two levels: every tenth group holds the next nine.
        const auto& parent = i % 10 == 0 ? root : groups[size_t(i - i % 10)];
        group->setParent(parent);
        parent->SubGroups.push_back(group);
        groups.push_back(std::move(group));
    }
    for (int i = 0; i < kDevices; ++i) {
        auto device = std::make_shared<Computer>();
        device->ID = std::to_string(i);
        device->name = (random() % 2 ? "WS-" : "Laptop-") + std::to_string(random() % 100000);
        device->State = random() % 3 ? "1" : "0";
        const auto& group = groups[random() % groups.size()];
        device->setParent(group);
        group->Servers.push_back(std::move(device));
    }
    return root;
}

void BM_DevicesTabRebuild(benchmark::State& state) {
    const auto root = largeTree();
    const std::string term = "ws-1";
    std::vector<std::string> names;
    for (const auto& device : root->allServers()) names.push_back(*device->name);

    console::DevicesTabModel tab("All devices", nullptr);
    tab.setSearchTerm(term);
    tab.setHideOffline(true);
    tab.didClickColumn("NoxaColumnName");

    double tabSeconds = 0;
    double floorSeconds = 0;
    size_t rows = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        tab.updateContent(root, console::MyComputersModel::searchTree(*root, term));
        tab.groupsToExpandAgain();
        tab.updateComputersView(tab.groupToSelect());
        rows = tab.computers().size();
        const double tabTime = std::chrono::duration<double>(Clock::now() - start).count();
        tabSeconds += tabTime;

        start = Clock::now();
        std::vector<std::string> matches;
        for (const auto& name : names) {
            std::string lowered = name;
            std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            if (lowered.find(term) != std::string::npos) matches.push_back(name);
        }
        std::stable_sort(matches.begin(), matches.end());
        floorSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(matches.data());
        state.SetIterationTime(tabTime);
    }
    state.counters["rows"] = double(rows);
    state.counters["tab_ms"] = tabSeconds / double(state.iterations()) * 1e3;
    state.counters["floor_ms"] = floorSeconds / double(state.iterations()) * 1e3;
    state.counters["ratio"] = floorSeconds / tabSeconds;
}

}  // namespace

BENCHMARK(BM_DevicesTabRebuild)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::off);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
