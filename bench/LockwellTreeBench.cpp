// Loading a large password-manager account into the picker's tree as its
// model does (the clients and folders answers, then 200 pages of 100
// passwords over 500 folders) and one search over the result, beside a
// floor measured in the same run: parsing the same JSON texts alone.
// "ratio" is load-and-search / floor.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "viewer/lockwell/LockwellCredSelectModel.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Ten clients, 500 folders and 200 pages of 100 make 20,000 passwords, which the pages deal out
// over the folders in turn, so each folder ends up holding 40.
constexpr int kClients = 10;
constexpr int kFolders = 500;
constexpr int kPages = 200;
constexpr int kPageSize = 100;

// Returns the time since `start` in seconds, as a double.
double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Answers {
    std::string clients;
    std::string folders;
    std::vector<std::string> pages;
};

// All the answer texts are built once, before the timed loop, so every iteration feeds the model
// the same strings.
Answers makeAnswers() {
    Answers answers;
    json clients = json::array();
    for (int c = 1; c <= kClients; ++c) clients.push_back({{"id", c}, {"name", "Client " + std::to_string(c)}});
    answers.clients = clients.dump();
    // Folders nest five deep within each client.
    json folders = json::array();
    for (int f = 1; f <= kFolders; ++f) {
        // Folders go round the clients in turn; for example, folder 23 belongs to client 1 + 22 %
        // 10 = 3.
        const int client = 1 + (f - 1) % kClients;
        // A folder's parent is the folder ten before it, which has the same client, and "0" starts
        // a new top-level folder. For example, folder 23 hangs under 13, which hangs under 3, and
        // 3 is top-level. Folders 50 to 59 give 50 / 10 = 5, so they start a fresh chain.
        const int parent = f > kClients && (f / kClients) % 5 != 0 ? f - kClients : 0;
        folders.push_back({{"id", std::to_string(f)},
                           {"client_id", std::to_string(client)},
                           {"name", "Folder " + std::to_string(f)},
                           {"parent_id", std::to_string(parent)}});
    }
    answers.folders = json{{"success", true}, {"data", {{"folders", folders}}}}.dump();
    for (int p = 0; p < kPages; ++p) {
        json data = json::array();
        for (int i = 0; i < kPageSize; ++i) {
            // n runs from 0 to 19,999 across all the pages, and the folder is 1 + n % 500. The
            // client is worked out from that folder, so each password sits under its folder's own
            // client.
            const int n = p * kPageSize + i;
            const int folder = 1 + n % kFolders;
            // Only passwords whose n is a multiple of 50 carry the word "needle" in their notes,
            // which makes 400 of the 20,000.
            data.push_back({{"id", "pw-" + std::to_string(n)},
                            {"client", {{"id", std::to_string(1 + (folder - 1) % kClients)}}},
                            {"name", "Client"},
                            {"folderId", std::to_string(folder)},
                            {"folderName", "Folder " + std::to_string(folder)},
                            {"description", "Server " + std::to_string(n)},
                            {"username", "admin" + std::to_string(n % 97)},
                            {"credential_name", "Login"},
                            {"notes", n % 50 == 0 ? "rack B, needle here" : "rack A"},
                            {"url", "https://host" + std::to_string(n) + ".example.com"},
                            {"dataChange", 1700000000 + n},
                            {"datePasswordChange", 1700000000}});
        }
        answers.pages.push_back(json{{"success", true}, {"data", data}}.dump());
    }
    return answers;
}

void BM_LoadAndSearch(benchmark::State& state) {
    // Turns logging off so that the model's log lines do not take up time inside the measured
    // stretch.
    spdlog::set_level(spdlog::level::off);
    const Answers answers = makeAnswers();
    viewer::LockwellCredSelectModel::Services services;
    services.service = noxa::LockwellServiceSettings{"{region}.lockwell.example.com", "app"};
    double loadSeconds = 0;
    double floorSeconds = 0;
    size_t placed = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // A fresh model is built inside the timed stretch each iteration, so building it counts
        // toward load_ms.
        auto model = viewer::LockwellCredSelectModel::make({}, {}, "tech", "bench", services);
        // The answers go in as the model receives them: clients, then folders, then every page,
        // and the search comes last.
        model->handleClientsAnswer(answers.clients);
        model->handleFoldersAnswer(answers.folders);
        for (const auto& page : answers.pages) model->handlePageAnswer(page);
        model->handleSearchRequest("NEEDLE");
        loadSeconds += seconds(start);
        // Reads the number of top-level nodes in the search tree, after the clock has stopped.
        placed = model->searchTree()->childNodes.size();
        benchmark::DoNotOptimize(placed);

        start = Clock::now();
        // The floor only parses the texts. The clients text is an array of 10 entries; the folders
        // text is an object whose size is its two keys.
        size_t items = json::parse(answers.clients).size() + json::parse(answers.folders).size();
        for (const auto& page : answers.pages) items += json::parse(page)["data"].size();
        floorSeconds += seconds(start);
        benchmark::DoNotOptimize(items);
    }
    // A search that placed nothing marks the run as failed, so its numbers are not read as valid.
    if (placed == 0) state.SkipWithError("the search found nothing");
    state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1000 / double(state.iterations()));
    state.counters["floor_ms"] = benchmark::Counter(floorSeconds * 1000 / double(state.iterations()));
    // The ratio falls back to 0 when no floor time was measured, which avoids a division by zero.
    state.counters["ratio"] = benchmark::Counter(floorSeconds > 0 ? loadSeconds / floorSeconds : 0);
}

// Five fixed iterations timed by the wall clock, since each one loads the whole account.
BENCHMARK(BM_LoadAndSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
