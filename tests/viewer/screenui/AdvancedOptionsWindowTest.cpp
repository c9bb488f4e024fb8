/*
 * Drives the advanced options window through its controller and view. SetUp installs a Qt main
 * queue, shows a parent window and builds a controller whose submit callback records the chosen
 * colour mode in submitted. Each test opens the window from a stored colour mode with automatic
 * bandwidth, then reads or moves the view's sliders and check box and presses submit or cancel.
 * TearDown destroys the controller before its parent, then runs deferred deletions and removes the
 * queue.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QSlider>

#include <functional>
#include <memory>
#include <optional>

#include "platform/MainQueue.h"
#include "platform/qt/QtMainQueue.h"
#include "support/QtApplication.h"
#include "viewer/screenui/AdvancedOptionsWindowController.h"

namespace {

using viewer::AdvancedOptionsModel;
using viewer::AdvancedOptionsWindowController;

using farlink::test::pumpUntil;

class AdvancedOptionsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // The application must exist before any widget is made.
        farlink::test::qtApplication();
        // The controller relies on this queue; TearDown uninstalls it again.
        platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&farlink::test::qtApplication()));
        mainWindow = std::make_unique<QWidget>();
        mainWindow->resize(800, 600);
        mainWindow->show();
        // Recording only the colour mode lets a test tell a submission from no answer at all.
        controller = std::make_unique<AdvancedOptionsWindowController>(
            mainWindow.get(), [this](const AdvancedOptionsModel& model) { submitted = model.colorMode(); });
    }
    void TearDown() override {
        // The controller goes before the window it is parented to.
        controller.reset();
        mainWindow.reset();
        // Windows closed by the test go once their deferred deletions run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::MainQueue::install(nullptr);
    }

    // Opens the window as the session window does: from the stored colour
    // mode, the bandwidth left to the automatic setting.
    void open(int32_t storedColorMode) {
        AdvancedOptionsModel model(storedColorMode);
        model.networkBandwidth = AdvancedOptionsModel::kAutoBandwidth;
        controller->showViewWithModel(model);
        // Showing may finish only after events are processed, so this polls until the window is
        // visible.
        ASSERT_TRUE(pumpUntil([&] { return controller->window()->isVisible(); }));
    }

    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<AdvancedOptionsWindowController> controller;
    std::optional<int32_t> submitted;
};

TEST_F(AdvancedOptionsWindowTest, SubmittingUnchangedRequestsTheStoredModeAgain) {
    open(16);
    auto* view = controller->advancedOptionsView();
    // A stored mode of 16 opens with colour at 4 and quality at 1.
    EXPECT_EQ(view->sliderColor()->value(), 4);
    EXPECT_EQ(view->sliderImageQuality()->value(), 1);
    // With automatic bandwidth the bandwidth slider stays disabled.
    EXPECT_FALSE(view->sliderNetworkBandwidth()->isEnabled());
    EXPECT_EQ(controller->window()->parentWidget(), mainWindow.get());

    view->btnSubmit()->click();
    // Submitting without changes reports the same mode back and hides the window.
    EXPECT_EQ(submitted, 16);
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(AdvancedOptionsWindowTest, NothingStoredOpensAtLowColourAndTheSlidersChooseTheFormat) {
    open(-1);
    auto* view = controller->advancedOptionsView();
    EXPECT_EQ(view->sliderColor()->value(), 1);
    EXPECT_EQ(view->sliderImageQuality()->value(), 0);
    // With nothing stored (-1), the model already reports mode 14 before any change.
    EXPECT_EQ(view->model().colorMode(), 14);

    view->sliderColor()->setValue(3);
    view->sliderImageQuality()->setValue(1);
    view->btnSubmit()->click();
    // Colour 3 with quality 1 is expected to give mode 12.
    EXPECT_EQ(submitted, 12);
}

TEST_F(AdvancedOptionsWindowTest, CancelClosesWithoutAnAnswer) {
    open(8);
    controller->advancedOptionsView()->sliderColor()->setValue(0);
    controller->advancedOptionsView()->btnCancel()->click();
    EXPECT_FALSE(controller->window()->isVisible());
    // Cancel leaves submitted empty, even after a slider moved.
    EXPECT_FALSE(submitted);
}

TEST_F(AdvancedOptionsWindowTest, TheAutomaticBoxDisablesTheBandwidthSlider) {
    open(8);
    auto* view = controller->advancedOptionsView();
    view->checkboxAutoAdjust()->setChecked(true);
    EXPECT_FALSE(view->sliderNetworkBandwidth()->isEnabled());
    EXPECT_EQ(view->model().networkBandwidth, AdvancedOptionsModel::kAutoBandwidth);
    view->checkboxAutoAdjust()->setChecked(false);
    EXPECT_TRUE(view->sliderNetworkBandwidth()->isEnabled());
    view->sliderNetworkBandwidth()->setValue(2);
    // Once enabled, the slider's value becomes the model's bandwidth.
    EXPECT_EQ(view->model().networkBandwidth, 2u);
}

TEST_F(AdvancedOptionsWindowTest, TheStoredBandwidthSetsTheAutomaticBox) {
    open(8);
    auto* view = controller->advancedOptionsView();
    EXPECT_TRUE(view->checkboxAutoAdjust()->isChecked());
    EXPECT_EQ(view->model().networkBandwidth, AdvancedOptionsModel::kAutoBandwidth);

    AdvancedOptionsModel fixed(8);
    fixed.networkBandwidth = 1;
    // fillWithModel sets the box and slider from the given model's bandwidth.
    view->fillWithModel(fixed);
    EXPECT_FALSE(view->checkboxAutoAdjust()->isChecked());
    EXPECT_TRUE(view->sliderNetworkBandwidth()->isEnabled());
    EXPECT_EQ(view->model().networkBandwidth, 1u);

    fixed.networkBandwidth = AdvancedOptionsModel::kAutoBandwidth;
    view->fillWithModel(fixed);
    EXPECT_TRUE(view->checkboxAutoAdjust()->isChecked());
    EXPECT_FALSE(view->sliderNetworkBandwidth()->isEnabled());
    EXPECT_EQ(view->model().networkBandwidth, AdvancedOptionsModel::kAutoBandwidth);
}

// The session window keeps one controller and may replace it as it gets
// the answer.
TEST_F(AdvancedOptionsWindowTest, TheAnswerMayDropTheController) {
    // The new controller is built before the one from SetUp is destroyed, and its callback resets
    // the very controller whose button is being clicked.
    controller = std::make_unique<AdvancedOptionsWindowController>(
        mainWindow.get(), [this](const AdvancedOptionsModel& model) {
            submitted = model.colorMode();
            controller.reset();
        });
    open(2);
    controller->advancedOptionsView()->btnSubmit()->click();
    EXPECT_EQ(submitted, 2);
    // The test passes only if the click survives its controller being destroyed inside the
    // callback.
    EXPECT_FALSE(controller);
}

}  // namespace
