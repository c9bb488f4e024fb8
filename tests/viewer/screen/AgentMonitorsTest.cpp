#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AgentScreenFixture.h"
#include "ScreenTestSupport.h"
#include "fixtures/FakeAgent.h"
#include "fixtures/FrameReader.h"
#include "fixtures/screen/MonitorsEncoder.h"
#include "noxautils/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TcpSocket.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/screen/ImageFlow.h"
#include "viewer/screen/MonitorsModel.h"
#include "viewer/screen/MonitorsWindowModel.h"
#include "viewer/screen/ScreenSession.h"
#include "viewer/session/SessionEventSink.h"
#include "viewer/session/SessionWindowReceiver.h"

namespace {

using namespace std::chrono_literals;
using noxa::Bytes;
using viewer::MonitorsModel;
using viewer::VuConnection;
namespace image = viewer::image;
namespace screen = test::screen;

constexpr uint32_t kSide = 64;

// The agent's two monitors, each a picture of one colour.
screen::Picture monitorPicture(size_t index) {
    // Index 0 is pure red and every other index pure green, so `showing` can tell the two monitors
    // apart with an exact picture comparison.
    return index == 0 ? screen::flatPicture(kSide, kSide, 255, 0, 0) : screen::flatPicture(kSide, kSide, 0, 255, 0);
}

// Returns the text after the first `open` up to the next `close`, or empty if either is missing;
// for example "<MONITOR>X</MONITOR>" gives "X".
std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const size_t start = text.find(open);
    if (start == std::string::npos) return {};
    const size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? std::string() : text.substr(start + open.size(), end - start - open.size());
}

// The session window's part: the monitors document goes to the model.
class MonitorsDocumentReceiver : public viewer::PacketReceiver {
public:
    explicit MonitorsDocumentReceiver(std::shared_ptr<MonitorsModel> model) : model_(std::move(model)) {}
    // The packet type is ignored: every packet on the routes this receiver is registered for goes
    // to the model whole.
    void receivePacket(uint32_t, noxa::ByteView data) override { model_->ProcessMonitorsPacket(data); }

private:
    std::shared_ptr<MonitorsModel> model_;
};

// The monitors window without widgets: the model's calls go to its
// decisions on the main queue.
class WindowStandIn : public viewer::MonitorsView, public viewer::MonitorsWindowHost {
public:
    void UpdateMonitorOnTable(size_t) override { ++refreshes; }
    // The window model's update is posted to the main queue. `acknowledgedRow` is set in the same
    // task, so once `canSelectMonitors` turns true the row is already recorded.
    void UpdateMonitorsState(bool allowed, size_t index) override {
        platform::MainQueue::shared().async([this, allowed, index] {
            window->UpdateMonitorsState(allowed);
            acknowledgedRow = index;
        });
    }
    std::unique_ptr<viewer::MonitorsWindowModel> window;
    std::atomic<int> refreshes{0};
    // SIZE_MAX means no acknowledgement has run yet.
    std::atomic<size_t> acknowledgedRow{SIZE_MAX};
};

// A viewer session with a real connection, screen and monitors model
// against the simulated agent, which shows one of its two monitors, answers
// preview requests and switches monitors when asked.
class AgentMonitors : public screen::AgentScreenFixture {
protected:
    void SetUp() override {
        // A preview request gets a 27x14 JPEG coloured like the requested monitor. A monitor
        // change gets the acknowledgement and then a whole raw 3-3-2 frame of the new monitor. Any
        // device name other than DISPLAY2 counts as monitor 0.
        startSession([this](fixtures::FakeAgent& agent, const viewer::VuPacket& p) {
            const std::string text(p.data.begin(), p.data.end());
            if (p.type == MonitorsModel::kPreviewRequestPacket) {
                const std::string device = between(text, "<MONITOR>", "</MONITOR>");
                const size_t index = device == "\\\\.\\DISPLAY2" ? 1 : 0;
                agent.send(306, screen::previewReply(device, 27, 14,
                                                     screen::encodeJpeg(screen::flatPicture(27, 14, index ? 0 : 255,
                                                                                            index ? 255 : 0, 0),
                                                                        90)));
            } else if (p.type == MonitorsModel::kMonitorChangePacket) {
                agent.send(95, noxa::bytesOf(screen::monitorAck(text)));
                const size_t index = text == "\\\\.\\DISPLAY2" ? 1 : 0;
                agent.send(1, stream.packet(0, 0, kSide, kSide, image::kFormatRaw332, true,
                                            screen::encodeRaw332(monitorPicture(index))));
            }
        });
        // The model is registered as the image format requester and on its own routes, and the
        // document receiver on the session window's route. Frames are routed only after that, so
        // no packet reaches the connection before its receivers exist.
        model = MonitorsModel::initWithConnection(made);
        made->setImageFormatRequester(model);
        made->registerPackets("monitors", viewer::MonitorsReceiver::kRoutes, model);
        document = std::make_shared<MonitorsDocumentReceiver>(model);
        made->registerPackets("monitorsdocument", viewer::SessionWindowRoutes::kMonitorsData, document);
        standIn->window = std::make_unique<viewer::MonitorsWindowModel>(standIn, model);
        model->SetMonitorsViewController(standIn);
        routeFrames();
    }

    void TearDown() override {
        // Stops preview polling before the base fixture drains the queues and drops the
        // connection.
        if (model) model->StopPreviewTimer();
        AgentScreenFixture::TearDown();
        // The window is reset only after the base teardown has drained the main queue, so posted
        // `UpdateMonitorsState` tasks that use `window` have already run.
        standIn->window.reset();
    }

    bool showing(size_t index) {
        // No decoder, or a decoder without an image, counts as not showing.
        const auto frame = images->ImgDecoder() ? images->ImgDecoder()->ImagePtr() : nullptr;
        return frame && screen::samePicture(monitorPicture(index), screen::wholeFrame(*frame));
    }

    screen::ImageStream stream{kSide, kSide};
    std::shared_ptr<MonitorsModel> model;
    std::shared_ptr<MonitorsDocumentReceiver> document;
    std::shared_ptr<WindowStandIn> standIn = std::make_shared<WindowStandIn>();
};

TEST_F(AgentMonitors, PickingTheSecondMonitorEndsWithItsPicture) {
    screen::MonitorSpec first{"0", "Left", "\\\\.\\DISPLAY1", "64", "64", "0", "0", true, {}};
    // The second monitor starts at x = 64, so the two 64-wide monitors give a virtual desktop of
    // {0, 0, 128, 64}.
    screen::MonitorSpec second{"1", "Right", "\\\\.\\DISPLAY2", "64", "64", "64", "0", false, {}};
    ASSERT_TRUE(agent->send(MonitorsModel::kMonitorsPacket, noxa::bytesOf(screen::monitorsDocument({first, second}))));
    ASSERT_TRUE(agent->send(1, stream.packet(0, 0, kSide, kSide, image::kFormatRaw332, true,
                                             screen::encodeRaw332(monitorPicture(0)))));
    // The monitor list and the first image travel separately, so the test waits until both the two
    // entries and the red picture are in.
    ASSERT_TRUE(waitFor([&] { return model->getMonitorsInformation()->size() == 2 && showing(0); }));
    EXPECT_EQ(model->SelectedMonitorID(), "0");
    EXPECT_EQ(model->VirtualDesktop(), (viewer::MyVirtualObject{0, 0, 128, 64}));

    // The window polls previews of both monitors (the remote desktop tab is
    // not active here).
    ASSERT_TRUE(standIn->window->ShowWindow());
    // Moves the fake clock so that the window's preview poll runs.
    clock->advance(2s);
    const auto list = model->getMonitorsInformation();
    ASSERT_TRUE(waitFor([&] { return (*list)[0]->hasPreview() && (*list)[1]->hasPreview(); }));
    EXPECT_EQ((*list)[1]->PreviewWidth(), 27u);
    uint8_t green = 0;
    (*list)[1]->readPreview([&](noxa::ByteView pixels, uint32_t, uint32_t) { green = pixels[1]; });
    EXPECT_GT(green, 200);

    // The pick switches, locks until the agent's acknowledgement, and the
    // agent's next image is the second monitor.
    ASSERT_TRUE(standIn->window->shouldSelectRow(1, 2));
    EXPECT_FALSE(standIn->window->canSelectMonitors());
    ASSERT_TRUE(waitFor([&] { return standIn->window->canSelectMonitors() && showing(1); }));
    EXPECT_EQ(standIn->acknowledgedRow, 1u);
    EXPECT_EQ(model->SelectedMonitorID(), "1");
    EXPECT_EQ(model->MapMouseToVirtualDesktop(), 0xFFFFFFFFu);
    // Exactly one change request went out for the pick, carrying only the device name.
    const auto changes = agent->receivedOfType(MonitorsModel::kMonitorChangePacket);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(std::string(changes[0].data.begin(), changes[0].data.end()), "\\\\.\\DISPLAY2");
}

// Keeps the session events.
class Events : public viewer::SessionEventSink {
public:
    void start() override {}
    // Events may be added from other threads, so each record is appended under the mutex as "event
    // 'text' number".
    void addEvent(uint32_t event, const std::string& text, int64_t number, double,
                  std::chrono::system_clock::time_point) override {
        std::lock_guard lock(mutex);
        seen.push_back(std::to_string(event) + " '" + text + "' " + std::to_string(number));
    }
    void stop(bool) override {}
    std::mutex mutex;
    std::vector<std::string> seen;
};

TEST_F(AgentMonitors, FormatRequestReachesTheAgentAsTheSixteenByteRecord) {
    const auto events = std::make_shared<Events>();
    connection->setSessionEventsDispatcher(events);
    // Sends two requests: format 16 without a reason and format 18 with "MANUAL".
    connection->requestNewImageFormat(16, "");
    connection->requestNewImageFormat(18, "MANUAL");
    ASSERT_TRUE(agent->waitUntil(
        [](const auto& got) {
            return std::count_if(got.begin(), got.end(), [](const auto& p) { return p.type == 1; }) == 2;
        },
        main.get()));
    const auto requests = agent->receivedOfType(MonitorsModel::kImageRequestPacket);
    ASSERT_EQ(requests.size(), 2u);
    // Each request is a 16-byte record: the first four bytes read as little-endian zero, byte 8
    // holds the format, and byte 9 is 1 in the request sent with a reason.
    ASSERT_EQ(requests[1].data.size(), 16u);
    EXPECT_EQ(noxa::loadLE32(requests[1].data.data()), 0u);
    EXPECT_EQ(requests[0].data[8], 16);
    EXPECT_EQ(requests[1].data[8], 18);
    EXPECT_EQ(requests[1].data[9], 1);
    std::lock_guard lock(events->mutex);
    EXPECT_EQ(events->seen, (std::vector<std::string>{"5120 'MANUAL' 18"})) << "only a request with a reason";
}

}  // namespace
