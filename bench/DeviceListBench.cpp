// The device model taking a full list of 20,000 devices in 500 groups, then
// a differences answer touching 1,000 of them, as the devices tab waits on
// it after sign-in and at every poll, against the floor of libxml2 parsing
// the same two texts alone.
//
// Each iteration times the model and the floor on the same texts; the
// counters give both rates and their ratio (floor time / model time: 1
// means the model adds nothing to the parse).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "console/devices/MyComputersModel.h"
#include "console/signin/UserData.h"
#include "noxautils/config/Configuration.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/XmlElement.h"

namespace {

constexpr size_t kGroups = 500;
constexpr size_t kDevicesPerGroup = 40;
constexpr size_t kChangedDevices = 1000;

std::string fullList() {
    std::string text = "<response><retcode>0x00000001</retcode><hash>H1</hash><lf>0</lf><group_content>"
                       "<parent><id>1</id><name>ROOT</name></parent>";
    size_t device = 0;
    for (size_t group = 0; group < kGroups; ++group) {
        const auto id = std::to_string(1000 + group);
        text += "<group><id>" + id + "</id><name>Branch office " + id + "</name><group_content>";
        for (size_t i = 0; i < kDevicesPerGroup; ++i, ++device) {
            const auto number = std::to_string(device);
            text += "<srv><id>" + number + "</id><n>PC-" + number + "</n><uid>UID-" + number + "</uid><st>" +
                    (device % 3 ? "1" : "0") + "</st><cn>Customer " + number +
                    "</cn><sv>12.4.1</sv><ls>2026-12-14 09:12:00</ls></srv>";
        }
        text += "</group_content></group>";
    }
    return text + "</group_content></response>";
}

std::string differences() {
    std::string text = "<response><retcode>0x00000001</retcode><hash>H2</hash><lf>1</lf><srvs>";
    const size_t step = kGroups * kDevicesPerGroup / kChangedDevices;
    for (size_t i = 0; i < kChangedDevices; ++i) {
        const auto number = std::to_string(i * step);
        text += "<srv><id>" + number + "</id><n>PC-" + number + " renamed</n><st>1</st><lc>1</lc></srv>";
    }
    return text + "</srvs></response>";
}

void BM_DeviceListThenDifferences(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    // The model's own first request goes nowhere: a loopback port that
    // refuses at once.
    noxa::Configuration::setShared(noxa::Configuration::fromText("endpoints.techws_host = 127.0.0.1:9\n"));
    auto clock = std::make_shared<platform::FakeClock>();
    auto main = std::make_shared<platform::HeadlessMainQueue>(clock);
    platform::Clock::setShared(clock);
    platform::MainQueue::install(main);
    const auto model = console::MyComputersModel::initWithData(std::make_shared<console::UserData>(), {});
    const std::string full = fullList();
    const std::string changes = differences();
    double modelSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        const auto modelStart = Clock::now();
        model->processListAnswer(full);
        model->processListAnswer(changes);
        benchmark::DoNotOptimize(model->root().get());
        const auto floorStart = Clock::now();
        auto first = platform::XmlElement::parse(full);
        auto second = platform::XmlElement::parse(changes);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(second);
        const auto end = Clock::now();
        modelSeconds += std::chrono::duration<double>(floorStart - modelStart).count();
        floorSeconds += std::chrono::duration<double>(end - floorStart).count();
    }
    state.counters["model_ms"] = benchmark::Counter(modelSeconds * 1000 / double(state.iterations()));
    state.counters["floor_ms"] = benchmark::Counter(floorSeconds * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(modelSeconds > 0 ? floorSeconds / modelSeconds : 0);
    main->drain();
    platform::MainQueue::install(nullptr);
    platform::Clock::setShared(nullptr);
}
BENCHMARK(BM_DeviceListThenDifferences)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
