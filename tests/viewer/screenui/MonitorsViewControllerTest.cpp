/*
 * Tests the monitor chooser window against a monitors model fed with XML monitor documents. Sender
 * records the monitor change packets the model sends, and Host plays the session window, reporting
 * button state and an optional live frame. SetUp links the model to the controller's view bridge
 * so that updates flow back to the table. Tests click rows through the table viewport, check
 * labels, pictures and selection, and send acknowledgements that unlock the next pick.
 * QtLocalScreens is checked for matching answers on the main thread and on a worker thread.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/qt/QtMainQueue.h"
#include "support/QtApplication.h"
#include "viewer/screenui/MonitorsViewController.h"
#include "viewer/screenui/QtLocalScreens.h"

namespace {

using farlink::test::pumpUntil;
using viewer::MonitorsModel;
using viewer::MonitorsViewController;

// Keeps the payload of each monitor change packet as text; the mutex guards changes.
class Sender : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        std::lock_guard lock(mutex);
        if (type == MonitorsModel::kMonitorChangePacket) changes.emplace_back(data.begin(), data.end());
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
    std::mutex mutex;
    std::vector<std::string> changes;
};

// Records each enable or disable of the monitor buttons, in order.
class Host : public viewer::MonitorsWindowHost {
public:
    void changeMonitorsButtonsStatus(bool enable) override { buttons.push_back(enable); }
    // The session counts as showing the remote desktop only while a frame is set.
    bool isRemoteDesktopActive() override { return frame != nullptr; }
    std::optional<uint8_t> screenImageFormat() override { return MonitorsModel::kLiveFormatFirst; }
    std::shared_ptr<const viewer::ScreenFrame> liveFrame() override { return frame; }
    std::vector<bool> buttons;
    // Set, the session shows this frame.
    std::shared_ptr<const viewer::ScreenFrame> frame;
};

// Builds a monitors document of count entries: ids from 0, devices DISPLAY1 onward, 800x600 each
// and side by side, the first one primary.
std::string document(int count) {
    std::string text = "<monitors>";
    for (int i = 0; i < count; ++i) {
        text += "<monitor><id>" + std::to_string(i) + "</id><name>Screen " + std::to_string(i) +
                "</name><device>DISPLAY" + std::to_string(i + 1) + "</device><width>800</width><height>600</height>"
                "<offsetx>" + std::to_string(800 * i) + "</offsetx><offsety>0</offsety><primary>" +
                (i == 0 ? "true" : "false") + "</primary></monitor>";
    }
    return text + "</monitors>";
}

class MonitorsViewControllerTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&farlink::test::qtApplication()));
        sessionWindow = std::make_unique<QWidget>();
        sessionWindow->resize(800, 600);
        sessionWindow->show();
        // The model sends through the sender, and the bridge lets it push updates back to the
        // controller.
        model = MonitorsModel::initWithConnection(sender);
        controller = std::make_unique<MonitorsViewController>(sessionWindow.get(), host, model);
        model->SetMonitorsViewController(controller->viewBridge());
    }
    void TearDown() override {
        // The preview timer is stopped before the controller it updates is destroyed.
        model->StopPreviewTimer();
        controller.reset();
        sessionWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::MainQueue::install(nullptr);
    }
    void load(int count) { model->ProcessMonitorsPacket(noxa::bytesOf(document(count))); }
    // Sends a left press and release at the centre of the row's first cell on the viewport, as a
    // real click would.
    void clickRow(int row) {
        auto* table = controller->monitorsTableView();
        const QPoint at = table->visualRect(table->model()->index(row, 0)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &release);
    }
    // Returns -1 when no row or several rows are selected.
    int selectedRow() const {
        const auto rows = controller->monitorsTableView()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }

    std::unique_ptr<QWidget> sessionWindow;
    std::shared_ptr<Sender> sender = std::make_shared<Sender>();
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<MonitorsModel> model;
    std::unique_ptr<MonitorsViewController> controller;
};

TEST_F(MonitorsViewControllerTest, OneMonitorOpensNothing) {
    load(1);
    controller->HandleMonitorsClick();
    // With a single monitor the click leaves the window hidden.
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(MonitorsViewControllerTest, ListsTheMonitorsWithLabelsAndPictures) {
    load(3);
    controller->HandleMonitorsClick();
    ASSERT_TRUE(controller->window()->isVisible());
    // Three rows make the window 690 pixels high.
    EXPECT_EQ(controller->window()->height(), 690);
    ASSERT_EQ(controller->monitorsTableView()->rowCount(), 3);
    EXPECT_EQ(controller->rowText(0).toStdString(), "0#: Screen 0 [ Primary ]");
    EXPECT_EQ(controller->rowText(2).toStdString(), "2#: Screen 2");
    // Before any preview arrives, the row shows a 270x140 placeholder.
    EXPECT_EQ(controller->rowPictureSize(1), QSize(270, 140)) << "place-holder";
    EXPECT_EQ(selectedRow(), 0) << "first row selected until a pick";
    EXPECT_TRUE(model->previewTimerRunning());

    // A stored preview shows at its own size once the model reports it.
    const auto second = (*model->getMonitorsInformation())[1];
    // 4 bytes for each of 30x20 pixels, all set to 200.
    second->storePreview(noxa::Bytes(4 * 30 * 20, 200), 30, 20);
    controller->viewBridge()->UpdateMonitorOnTable(1);
    // The update may land later, so this polls until the picture takes the preview's size.
    ASSERT_TRUE(pumpUntil([&] { return controller->rowPictureSize(1) == QSize(30, 20); }));

    // A second click hides the window and stops the preview timer.
    controller->HandleMonitorsClick();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(model->previewTimerRunning());
}

// The shown monitor's row draws the session's frame, whose alpha bytes are
// 0, as an opaque picture at its stored preview's size; the row's cell is
// kept across refreshes.
TEST_F(MonitorsViewControllerTest, TheShownMonitorDrawsTheLiveFrameOpaque) {
    load(2);
    auto frame = std::make_shared<viewer::ScreenFrame>();
    frame->width = 64;
    frame->height = 32;
    // 64x32 pixels of 4 bytes each, all zero, so every alpha byte is 0.
    frame->pixels.assign(size_t(64) * 32 * 4, 0);
    for (size_t i = 0; i < frame->pixels.size(); i += 4) frame->pixels[i + 1] = 200;  // green
    host->frame = frame;
    (*model->getMonitorsInformation())[0]->storePreview(noxa::Bytes(4 * 30 * 20, 100), 30, 20);
    controller->ShowWindow();
    ASSERT_TRUE(controller->window()->isVisible());
    QWidget* cell = controller->monitorsTableView()->cellWidget(0, 0);
    ASSERT_NE(cell, nullptr);
    const auto* picture = cell->findChild<QLabel*>(QStringLiteral("MonitorPicture"));
    ASSERT_NE(picture, nullptr);
    const QImage shown = picture->pixmap().toImage();
    // The 64x32 frame is drawn at the preview's 30x20, not at its own size.
    ASSERT_EQ(shown.size(), QSize(30, 20));
    // qRgb carries full alpha, so the pixel is opaque despite the frame's zero alpha.
    EXPECT_EQ(shown.pixel(15, 10), qRgb(0, 200, 0));

    controller->UpdateMonitorOnTable(0);
    // Refreshing the row keeps the same cell widget and its label.
    EXPECT_EQ(controller->monitorsTableView()->cellWidget(0, 0), cell);
    EXPECT_EQ(controller->rowText(0).toStdString(), "0#: Screen 0 [ Primary ]");
}

// The session asks for the technician's screens from the network thread.
TEST(QtLocalScreensTest, AnswersFromAnyThread) {
    farlink::test::qtApplication();
    viewer::QtLocalScreens local;
    const auto onMain = local.screens();
    ASSERT_EQ(onMain.size(), size_t(QGuiApplication::screens().size()));
    ASSERT_FALSE(onMain.empty());
    std::vector<viewer::LocalScreen> elsewhere;
    // The same query from a worker thread must give the same list.
    std::thread([&] { elsewhere = local.screens(); }).join();
    ASSERT_EQ(elsewhere.size(), onMain.size());
    const QRect geometry = QGuiApplication::screens().front()->geometry();
    EXPECT_EQ(elsewhere.front().name, QGuiApplication::screens().front()->name().toStdString());
    EXPECT_EQ(elsewhere.front().width, geometry.width());
    EXPECT_EQ(elsewhere.front().height, geometry.height());
    EXPECT_EQ(elsewhere.front().primary, QGuiApplication::screens().front() == QGuiApplication::primaryScreen());
}

TEST_F(MonitorsViewControllerTest, PickSwitchesAndLocksUntilTheAcknowledgement) {
    load(2);
    controller->ShowWindow();
    ASSERT_TRUE(controller->window()->isVisible());
    // Picking row 1 sends that monitor's device name.
    clickRow(1);
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(sender->changes, (std::vector<std::string>{"DISPLAY2"}));
    clickRow(0);
    // A second pick before the acknowledgement is ignored and sends nothing.
    EXPECT_EQ(selectedRow(), 1) << "locked until the agent answers";
    EXPECT_EQ(sender->changes.size(), 1u);

    // A successful acknowledgement naming the display just picked.
    model->HandleMonitorACK(noxa::bytesOf("<success>true</success><display>DISPLAY2</display>"));
    ASSERT_TRUE(pumpUntil([&] { return controller->model().canSelectMonitors(); }));
    // The buttons were disabled at the pick and enabled again at the acknowledgement.
    EXPECT_EQ(host->buttons, (std::vector<bool>{false, true}));
    clickRow(0);
    EXPECT_EQ(selectedRow(), 0);
    // Once unlocked, the next pick sends the first monitor's device.
    EXPECT_EQ(sender->changes, (std::vector<std::string>{"DISPLAY2", "DISPLAY1"}));
}

}  // namespace
