/*
 * Assembles a scrolling column chart. It creates its processor, places a canvas inside a resizable
 * scroll area and registers two listeners on the processor. Appended samples go straight to the
 * processor. The processor's update notice reaches this chart's listener, which tells the owner's
 * delegate, and the canvas's listener, which takes the processed entries. The chart is also the
 * canvas's size delegate and reports the viewport size, so the canvas fills at least the visible
 * area.
 */
#include "viewer/chartsui/NoxaTimeSeriesChartView.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace viewer {

class NoxaTimeSeriesChartView::Listener final : public NoxaTimeSeriesDataProcessorDelegate {
public:
    explicit Listener(NoxaTimeSeriesChartView& chart) : chart_(chart) {}
    void timeSeriesDataProcessorDidUpdate(NoxaTimeSeriesDataProcessor&) override { chart_.didUpdate(); }

private:
    NoxaTimeSeriesChartView& chart_;
};

NoxaTimeSeriesChartView::NoxaTimeSeriesChartView(QWidget* parent)
    : QWidget(parent),
      dataProcessor_(NoxaTimeSeriesDataProcessor::init()),
      scrollView(new QScrollArea(this)),
      canvasView(new NoxaTimeSeriesCanvasView(this)),
      listener_(std::make_shared<Listener>(*this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollView);
    scrollView->setFrameShape(QFrame::NoFrame);
    // The canvas's minimumSizeHint equals its sizeHint, so the resizable scroll area cannot shrink
    // it below the columns' length; scrolling starts once they overflow the viewport.
    scrollView->setWidgetResizable(true);
    scrollView->setWidget(canvasView);
    // The newest column lies at the far edge of a growing canvas: it stays
    // in view as the canvas grows.
    for (QScrollBar* bar : {scrollView->horizontalScrollBar(), scrollView->verticalScrollBar()}) {
        // Each range change jumps to the new maximum, which also overrides any scroll position the
        // user chose.
        connect(bar, &QScrollBar::rangeChanged, bar, [bar](int, int maximum) { bar->setValue(maximum); });
    }
    // The chart first, then the canvas, as they should hear of new data.
    dataProcessor_->addDelegate(listener_);
    dataProcessor_->addDelegate(canvasView->processorListener());
}

void NoxaTimeSeriesChartView::appendSample(const std::vector<NoxaTimeSeriesEntry>& samples) {
    dataProcessor_->addData(samples);
}

double NoxaTimeSeriesChartView::minimum() { return dataProcessor_->statistics().minimum; }

double NoxaTimeSeriesChartView::maximum() { return dataProcessor_->statistics().maximum; }

void NoxaTimeSeriesChartView::setChartBase(uint32_t base) { canvasView->setColumnBase(base); }

uint32_t NoxaTimeSeriesChartView::processingFunction() { return dataProcessor_->settings().processingFunction; }

void NoxaTimeSeriesChartView::setProcessingFunction(uint32_t function) {
    // An unchanged function leaves the processor's current settings in place.
    if (function == processingFunction()) return;
    auto settings = NoxaTimeSeriesDataProcessorSettings::defaultSettings();
    settings.processingFunction = function;
    dataProcessor_->setSettings(settings);
}

QSize NoxaTimeSeriesChartView::timeSeriesCanvasViewContentSize(NoxaTimeSeriesCanvasView&) {
    // Reports the visible area of the scroll area, not the chart widget's own size.
    return scrollView->viewport()->size();
}

void NoxaTimeSeriesChartView::didUpdate() {
    if (delegate_) delegate_->timeSeriesChartViewDidUpdate(*this);
}

}  // namespace viewer
