/*
 * Tests for the time-series chart: a bare canvas sized by a delegate, and the full chart view fed
 * through its append path. The fixture puts a headless main queue driven by a fake clock in place
 * of the real one. Work the chart posts to that queue runs only when a test calls `drain`, and
 * samples held for a processing interval need `clock->advance` first. Each test then checks the
 * canvas's size hint, redraw count and outline, and the delegate's update count.
 */
#include <gtest/gtest.h>

#include <QScrollBar>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/QtApplication.h"
#include "viewer/chartsui/NoxaTimeSeriesChartView.h"

namespace {

using namespace std::chrono_literals;
using viewer::NoxaTimeSeriesCanvasView;
using viewer::NoxaTimeSeriesChartView;
using viewer::NoxaTimeSeriesEntry;

// A fixed visible size for a canvas on its own.
class FixedSize : public viewer::NoxaTimeSeriesCanvasViewDelegate {
public:
    // The canvas asks its delegate for its visible size, and with no entries its size hint is this
    // 150 by 40.
    QSize timeSeriesCanvasViewContentSize(NoxaTimeSeriesCanvasView&) override { return {150, 40}; }
};

// Counts delegate updates, so a test can tell how many batches reached the chart.
class Updates : public viewer::NoxaTimeSeriesChartViewDelegate {
public:
    // Called once per update the chart reports, not once per entry: 200 entries appended together
    // count as one.
    void timeSeriesChartViewDidUpdate(NoxaTimeSeriesChartView&) override { ++count; }
    int count = 0;
};

// Builds `count` equal entries with `value` in the first two fields and 0 in the third.
std::vector<NoxaTimeSeriesEntry> entries(size_t count, double value) {
    return std::vector<NoxaTimeSeriesEntry>(count, NoxaTimeSeriesEntry{value, value, 0});
}

class TimeSeriesChartTest : public testing::Test {
protected:
    // Installs the headless queue before any chart exists, so work the chart posts goes to it and
    // not to a real event loop.
    void SetUp() override {
        farlink::test::qtApplication();
        platform::MainQueue::install(main);
    }
    void TearDown() override {
        // Runs queued work while the queue is still installed, then uninstalls it so no later test
        // sees this fixture's queue.
        main->drain();
        platform::MainQueue::install(nullptr);
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
};

TEST_F(TimeSeriesChartTest, TheCanvasGrowsAlongItsColumnsAndRedrawsOnlyOnChange) {
    FixedSize size;
    NoxaTimeSeriesCanvasView canvas(&size);
    canvas.resize(150, 40);
    EXPECT_EQ(canvas.sizeHint(), QSize(150, 40));
    EXPECT_EQ(canvas.redrawCount(), 0) << "nothing to draw without entries";
    // The column base picks the growth direction. Base 2 stacks bars downwards, and base 0 lays
    // columns leftwards.
    canvas.setColumnBase(2);
    canvas.setData(entries(200, 1.0));
    // 200 bars at the default width of 5 give 200 × 5 = 1000 in height. The width stays at the
    // delegate's 150.
    EXPECT_EQ(canvas.sizeHint(), QSize(150, 1000)) << "200 bars of 5 grow downwards";
    canvas.setColumnBase(0);
    EXPECT_EQ(canvas.sizeHint(), QSize(1000, 40)) << "200 columns of 5 grow leftwards";
    // One redraw for the data and one for the change of base.
    EXPECT_EQ(canvas.redrawCount(), 2);
    // The canvas is 150 wide, so an outline 1000 wide that ends at its right edge starts at 150 −
    // 1000 = −850.
    EXPECT_EQ(canvas.chartPath().boundingRect(), QRectF(-850, 0, 1000, 40)) << "a full value fills the height";

    // Setting the width it already has causes no redraw.
    canvas.setColumnWidth(5.0);
    EXPECT_EQ(canvas.redrawCount(), 2) << "the same width again";
    canvas.setColumnColor(Qt::red);
    EXPECT_EQ(canvas.chartFill(), QColor(Qt::white)) << "a colour waits for the next data";
    // New data draws once more and picks up the waiting colour.
    canvas.setData(entries(3, 0.5));
    EXPECT_EQ(canvas.redrawCount(), 3);
    EXPECT_EQ(canvas.chartFill(), QColor(Qt::red));

    const QPainterPath previous = canvas.chartPath();
    // An empty vector keeps the last outline.
    canvas.setData({});
    EXPECT_EQ(canvas.chartPath(), previous) << "no entries keep the last outline";
}

TEST_F(TimeSeriesChartTest, AppendedSamplesReachTheCanvasAndTheDelegateWithTheNewestInView) {
    NoxaTimeSeriesChartView chart;
    Updates updates;
    chart.setDelegate(&updates);
    chart.setColumnWidth(3);
    // A column width of 3 makes 200 columns 600 wide, which is what the pump below waits for.
    chart.resize(150, 60);
    chart.show();

    std::vector<NoxaTimeSeriesEntry> history;
    // Entry n is stamped at second n and holds n + 1, so the values run from 1 to 200.
    for (int second = 0; second < 200; ++second) history.push_back(NoxaTimeSeriesEntry::initWithTimestamp(second, second + 1));
    chart.appendSample(history);
    // Draining runs the posted append. Only after this do the canvas, the extremes and the
    // delegate show the new data.
    main->drain();
    EXPECT_EQ(updates.count, 1);
    EXPECT_EQ(chart.canvas().data().size(), 200u) << "one column per second of the history";
    EXPECT_EQ(chart.maximum(), 200);
    EXPECT_EQ(chart.minimum(), 1);

    // The canvas grows through layout, which needs Qt events, so the test pumps until the width
    // reaches 200 × 3 = 600.
    ASSERT_TRUE(farlink::test::pumpUntil([&] { return chart.canvas().width() >= 600; }));
    EXPECT_EQ(chart.canvas().chartPath().boundingRect().right(), chart.canvas().width())
        << "the outline is rebuilt for the grown canvas: the newest column touches its right edge";
    QScrollBar* bar = chart.scroll().horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // The scroll bar sits at its maximum, so the newest column is in view.
    EXPECT_EQ(bar->value(), bar->maximum());

    chart.setProcessingFunction(1);
    EXPECT_EQ(chart.processingFunction(), 1u);
    // With processing function 1, the two samples 0.5 s apart fall into one interval. Nothing
    // shows until the fake clock passes a second and the queue is drained.
    chart.appendSample({NoxaTimeSeriesEntry::initWithTimestamp(300, 2), NoxaTimeSeriesEntry::initWithTimestamp(300.5, 4)});
    clock->advance(1s);
    main->drain();
    EXPECT_EQ(updates.count, 2);
    // (2 + 4) / 2 = 3.
    EXPECT_EQ(chart.canvas().data().back().rawValue, 3) << "the mean of the interval";
}

}  // namespace
