// The agent's monitors document (packet 83) and its monitor-change
// acknowledgement (packet 95), read into the monitors model.
//
// Input: one document.

#include "FuzzTarget.h"
#include "fixtures/screen/MonitorsEncoder.h"
#include "viewer/screen/MonitorsModel.h"

namespace {

using test::screen::MonitorSpec;

// Copies the characters of a text into bytes for the seeds.
noxa::Bytes bytesOfText(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

// The same input goes first to the monitors reader and then to the acknowledgement handler. The
// later calls run against whatever state the document left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto model = viewer::MonitorsModel::initWithConnection({});
    const noxa::ByteView input(data, size);
    model->ProcessMonitorsPacket(input);
    const auto list = model->getMonitorsInformation();
    fuzz::check(list->size() <= viewer::MonitorsModel::kMaxMonitors, "more monitors than the cap");
    const auto desktop = model->VirtualDesktop();
    // The virtual desktop must contain the origin for every input, including one from which no
    // monitor is read.
    fuzz::check(desktop.left <= 0 && desktop.top <= 0 && desktop.right >= 0 && desktop.bottom >= 0,
                "virtual desktop without the origin");
    for (const auto& monitor : *list) {
        fuzz::check(monitor->Resolutions.size() <= viewer::MonitorsModel::kResolutionsKept, "too many resolutions");
    }
    model->HandleMonitorACK(input);
    // These calls have no checks; they only make the model act on the state it was left in.
    model->RequestNewImageSize(20);
    model->getNextMonitor();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    // Specs are given as texts, as the document carries them. The right spec lists three
    // resolutions, so the cap on resolutions kept has several to choose from.
    MonitorSpec left{"0", "Left", "\\\\.\\DISPLAY1", "1920", "1080", "-1920", "0", false, {{"1920", "1080"}}};
    MonitorSpec right{"1", "Right", "\\\\.\\DISPLAY2", "2560", "1440", "0", "0", true,
                      {{"800", "600"}, {"1024", "768"}, {"2560", "1440"}}};
    return {
        {"one-monitor", bytesOfText(test::screen::monitorsDocument({right}))},
        {"two-monitors", bytesOfText(test::screen::monitorsDocument({left, right}))},
        {"no-monitors", bytesOfText(test::screen::monitorsDocument({}))},
        {"acknowledgement", bytesOfText(test::screen::monitorAck("\\\\.\\DISPLAY2"))},
    };
}
