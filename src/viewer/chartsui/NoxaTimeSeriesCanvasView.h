#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <memory>
#include <vector>

#include "viewer/charts/NoxaTimeSeries.h"
#include "viewer/charts/NoxaTimeSeriesDataProcessor.h"

namespace viewer {

class NoxaTimeSeriesCanvasView;

class NoxaTimeSeriesCanvasViewDelegate {
public:
    virtual ~NoxaTimeSeriesCanvasViewDelegate() = default;
    // The size the canvas fills at least: the visible part of the chart.
    virtual QSize timeSeriesCanvasViewContentSize(NoxaTimeSeriesCanvasView& canvas) = 0;
};

// Draws a chart's entries as one filled outline, rebuilt at the next layout
// only when the data, the base, the column width or the canvas's size
// changed. It grows along the chart's direction so that every column has
// its place.
//
// Threads: main thread only.
class NoxaTimeSeriesCanvasView : public QWidget {
public:
    static constexpr double kDefaultColumnWidth = 5.0;

    explicit NoxaTimeSeriesCanvasView(NoxaTimeSeriesCanvasViewDelegate* delegate, QWidget* parent = nullptr);

    double columnWidth() const { return columnWidth_; }
    void setColumnWidth(double width);
    uint32_t columnBase() const { return columnBase_; }
    void setColumnBase(uint32_t base);
    // Used from the next redraw on.
    QColor columnColor() const { return columnColor_; }
    void setColumnColor(QColor color) { columnColor_ = color; }
    void setData(std::vector<NoxaTimeSeriesEntry> data);
    const std::vector<NoxaTimeSeriesEntry>& data() const { return data_; }
    void setNeedsRedraw();

    // The outline and its fill as last drawn.
    const QPainterPath& chartPath() const { return path_; }
    QColor chartFill() const { return fill_; }
    // How many times the outline was rebuilt.
    int redrawCount() const { return redraws_; }

    // Listens to the chart's processor for the new entries.
    std::shared_ptr<NoxaTimeSeriesDataProcessorDelegate> processorListener();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Listener;
    void redrawChart();
    void layoutSubviews();

    NoxaTimeSeriesCanvasViewDelegate* delegate_;
    bool needsRedraw_ = false;
    double columnWidth_ = kDefaultColumnWidth;
    QColor columnColor_ = Qt::white;
    uint32_t columnBase_ = 0;
    std::vector<NoxaTimeSeriesEntry> data_;
    QPainterPath path_;
    QColor fill_ = Qt::white;
    int redraws_ = 0;
    std::shared_ptr<Listener> listener_;
};

}  // namespace viewer
