#pragma once

#include <QScrollArea>
#include <QWidget>

#include <memory>
#include <vector>

#include "viewer/charts/NoxaTimeSeriesDataProcessor.h"
#include "viewer/chartsui/NoxaTimeSeriesCanvasView.h"

namespace viewer {

class NoxaTimeSeriesChartView;

class NoxaTimeSeriesChartViewDelegate {
public:
    virtual ~NoxaTimeSeriesChartViewDelegate() = default;
    // After each processing, on the main thread.
    virtual void timeSeriesChartViewDidUpdate(NoxaTimeSeriesChartView& chart) = 0;
};

// A column chart of a growing time series: the owner appends samples, the
// chart's processor turns each interval into a column, and the canvas in a
// scroll view draws them, newest at the far edge, which stays in view.
//
// Threads: main thread only.
class NoxaTimeSeriesChartView : public QWidget, private NoxaTimeSeriesCanvasViewDelegate {
public:
    explicit NoxaTimeSeriesChartView(QWidget* parent = nullptr);

    void setDelegate(NoxaTimeSeriesChartViewDelegate* delegate) { delegate_ = delegate; }

    void appendSample(const std::vector<NoxaTimeSeriesEntry>& samples);
    double minimum();
    double maximum();
    void setChartBase(uint32_t base);
    QColor columnColor() const { return canvasView->columnColor(); }
    void setColumnColor(QColor color) { canvasView->setColumnColor(color); }
    double columnWidth() const { return canvasView->columnWidth(); }
    void setColumnWidth(double width) { canvasView->setColumnWidth(width); }
    uint32_t processingFunction();
    // A different function restarts the processor's settings with it.
    void setProcessingFunction(uint32_t function);

    NoxaTimeSeriesDataProcessor& dataProcessor() { return *dataProcessor_; }
    NoxaTimeSeriesCanvasView& canvas() { return *canvasView; }
    QScrollArea& scroll() { return *scrollView; }

private:
    class Listener;
    QSize timeSeriesCanvasViewContentSize(NoxaTimeSeriesCanvasView& canvas) override;
    void didUpdate();

    NoxaTimeSeriesChartViewDelegate* delegate_ = nullptr;
    std::shared_ptr<NoxaTimeSeriesDataProcessor> dataProcessor_;
    QScrollArea* scrollView;
    NoxaTimeSeriesCanvasView* canvasView;
    std::shared_ptr<Listener> listener_;
};

}  // namespace viewer
