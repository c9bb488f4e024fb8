/*
 * Runs the network statistics popover against a real connection info model, fed by a stub session
 * source and a stub main menu that reports the connection facts, on a fake clock and a headless
 * main queue. Each tick moves the clock 250 ms, takes one bandwidth sample, waits for the model's
 * queue and drains the main queue so that updates reach the widgets. The first test builds ten
 * seconds of history before the popover gets the model, then checks the charted values and when
 * the mode and address labels refresh. The second test checks what shows when no connection is
 * known.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "noxautils/strings/Util.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/QtApplication.h"
#include "viewer/app/hub/NoxaConnectionInfoModel.h"
#include "viewer/app/sessionwindow/NoxaNetworkStatisticsViewController.h"
#include "viewer/app/config/VuLanguage.h"

namespace {

using namespace std::chrono_literals;
using viewer::NoxaConnectionFacts;
using viewer::NoxaConnectionInfoModel;
using viewer::RemoteConnectionData;

// Stub source with empty start and end times, no drops and one session data object made along with
// it.
class Source : public viewer::NoxaConnectionInfoSource {
public:
    std::shared_ptr<viewer::ServerSessionData> sessionData() override { return data; }
    platform::WallTime ConnectionStartTime() override { return {}; }
    platform::WallTime ConnectionEndTime() override { return {}; }
    uint32_t NumberOfConnectionDrops() override { return 0; }
    std::shared_ptr<viewer::ServerSessionData> data = std::make_shared<viewer::ServerSessionData>();
};

// The main menu's part: tells the model of the connection.
class MainMenu : public viewer::NoxaConnectionInfoModelDelegate {
public:
    void connectionModel(NoxaConnectionInfoModel&, const viewer::NoxaConnectionInfoModelUpdate&) override {}
    bool answersSessionQueries() const override { return true; }
    // Returns whatever the test last stored; the empty default is what the second test uses for
    // "no connection".
    std::optional<NoxaConnectionFacts> connectionModelConnection(NoxaConnectionInfoModel&) override {
        return connection;
    }
    std::optional<NoxaConnectionFacts> connection;
};

class NetworkStatisticsPopoverTest : public testing::Test {
protected:
    // Clock and main queue are installed before the model is made, and the five strings are set so
    // that the labels read as the words the tests compare.
    void SetUp() override {
        farlink::test::qtApplication();
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        viewer::VuLanguage::setStrings({{"network.statistics.popover.title", "Network"},
                                        {"network.statistics.popover.label.notapply", "n/a"},
                                        {"network.statistics.popover.response", "Response"},
                                        {"network.statistics.popover.download", "Download"},
                                        {"network.statistics.popover.upload", "Upload"}});
        server.GatewayIP = "198.51.100.7";
        server.GatewayTCPPort = "443";
        model = NoxaConnectionInfoModel::initWithViewerModel(source);
        model->addDelegate(menu);
    }
    // The model is dropped and the queue drained before the clock and queue are uninstalled, so
    // pending work still finds them.
    void TearDown() override {
        model.reset();
        main->drain();
        viewer::VuLanguage::setStrings({});
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    // Four ticks make one second of fake time, so the download rate over one second is four
    // samples.
    void tick() {
        clock->advance(250ms);
        model->handleBandwithTimerTick();
        model->waitForQueue();
        main->drain();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<MainMenu> menu = std::make_shared<MainMenu>();
    std::shared_ptr<NoxaConnectionInfoModel> model;
    viewer::ServerInfo server;
};

TEST_F(NetworkStatisticsPopoverTest, OpenedLateItChartsTheHistoryAndShowsTheConnection) {
    NoxaConnectionFacts direct;
    direct.isPeer2Peer = true;
    direct.sessionCipher = 1;
    direct.currentCandidate = RemoteConnectionData("192.0.2.5", 5000, RemoteConnectionData::kDirectPeer);
    menu->connection = direct;
    // Ping ends at 30 + 39 = 69, the "Response - 69 ms" below; each tick adds 1000 received bytes,
    // so one second of reads gives 4000.
    for (int i = 0; i < 40; ++i) {  // 10 s
        model->ping = 30 + i;
        model->addBytesReceived(1000);
        model->addBytesSent(100);
        tick();
    }

    // Before a model is set the popover shows its placeholder, "0 B/s" as the download minimum.
    viewer::NoxaNetworkStatisticsViewController popover(server);
    popover.resize(320, 320);
    popover.show();
    EXPECT_EQ(popover.titleTextField->text(), "Network");
    EXPECT_EQ(popover.downloadStatsView->minTextField->text(), "0 B/s");

    popover.setModel(model);
    // The charts process the history on their own queues.
    ASSERT_TRUE(main->runUntil(
        [&] {
            // Waits up to five seconds of queue running, until the ping maximum has text and the
            // download chart's processor counts at least nine entries.
            return !popover.pingStatsView->maxTextField->text().isEmpty() &&
                   popover.downloadStatsView->chartView->dataProcessor().statistics().count >= 9;
        },
        5s));
    EXPECT_EQ(popover.modeTextField->text(), "P2P TCP");
    // A direct peer connection shows "n/a" in place of an address.
    EXPECT_EQ(popover.ipTextField->text(), "n/a");
    EXPECT_EQ(popover.securityTextField->text(), "AES-128");
    EXPECT_EQ(popover.pingStatsView->valueField->text(), "Response - 69 ms");
    // The reads of the last second, the one a whole second old included.
    EXPECT_EQ(popover.downloadStatsView->valueField->text().toStdString(),
              "Download - " + noxa::Util::convertBytesToHumanReadable(4000));
    EXPECT_EQ(popover.downloadStatsView->maxTextField->text().toStdString(),
              noxa::Util::convertBytesToHumanReadable(4000))
        << "four reads a second";
    EXPECT_TRUE(popover.pingStatsView->minTextField->text().endsWith(" ms"));

    // The same connection leaves its labels alone; the values follow each tick.
    popover.modeTextField->setText("unchanged");
    // This tick adds only 10 bytes, and the oldest 1000-byte read leaves the one-second window: 3
    // × 1000 + 10 = 3010.
    model->addBytesReceived(10);
    tick();
    EXPECT_EQ(popover.modeTextField->text(), "unchanged");
    EXPECT_EQ(popover.downloadStatsView->valueField->text().toStdString(),
              "Download - " + noxa::Util::convertBytesToHumanReadable(3010));

    // Through the gateway, the next ticks refresh the labels.
    menu->connection->isPeer2Peer = false;
    // With different facts, the next tick rewrites the mode and address labels, including the one
    // overwritten above.
    menu->connection->currentCandidate = RemoteConnectionData("198.51.100.7", 443, RemoteConnectionData::kThroughGateway);
    tick();
    EXPECT_EQ(popover.modeTextField->text(), "GW TCP <-> TCP");
    EXPECT_EQ(popover.ipTextField->text(), "198.51.100.7:443");
}

TEST_F(NetworkStatisticsPopoverTest, BeforeTheFirstKeepAliveThePingReadsZeroAndTheGatewayAddressShows) {
    viewer::NoxaNetworkStatisticsViewController popover(server);
    popover.setModel(model);
    main->drain();
    EXPECT_EQ(popover.pingStatsView->valueField->text(), "Response - 0 ms");
    EXPECT_EQ(popover.modeTextField->text(), "GW TCP <-> TCP");
    EXPECT_EQ(popover.ipTextField->text(), "198.51.100.7:443") << "no connection counts as the gateway";
    EXPECT_EQ(popover.securityTextField->text(), "Secure");
}

}  // namespace
