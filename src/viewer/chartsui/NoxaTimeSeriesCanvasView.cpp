/*
 * Turns a vector of chart entries into one closed QPainterPath and fills it on paint. Changing the
 * column width, base or data marks the outline stale and runs a layout pass, and a resize does the
 * same. redrawChart then rebuilds the path from the path factory against the current widget rect,
 * clears the flag and schedules a repaint. sizeHint stretches the delegate's content size along
 * the chart's direction so every column fits. The nested Listener forwards processor updates to
 * setData, and processorListener hands it out shared so a processor can hold it.
 */
#include "viewer/chartsui/NoxaTimeSeriesCanvasView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "viewer/charts/NoxaTimeSeriesChartPathFactory.h"

namespace viewer {

// Holds a plain reference to the canvas, so it must receive no updates after the canvas is
// destroyed; the canvas keeps it in listener_ while processors may share it.
class NoxaTimeSeriesCanvasView::Listener final : public NoxaTimeSeriesDataProcessorDelegate {
public:
    explicit Listener(NoxaTimeSeriesCanvasView& canvas) : canvas_(canvas) {}
    void timeSeriesDataProcessorDidUpdate(NoxaTimeSeriesDataProcessor& processor) override {
        canvas_.setData(processor.processedData());
    }

private:
    NoxaTimeSeriesCanvasView& canvas_;
};

NoxaTimeSeriesCanvasView::NoxaTimeSeriesCanvasView(NoxaTimeSeriesCanvasViewDelegate* delegate, QWidget* parent)
    : QWidget(parent), delegate_(delegate), listener_(std::make_shared<Listener>(*this)) {}

std::shared_ptr<NoxaTimeSeriesDataProcessorDelegate> NoxaTimeSeriesCanvasView::processorListener() {
    return listener_;
}

void NoxaTimeSeriesCanvasView::setColumnWidth(double width) {
    // An exact comparison: an unchanged width skips the stale mark and the layout pass, so
    // redrawCount stays the same.
    if (width == columnWidth_) return;
    columnWidth_ = width;
    setNeedsRedraw();
}

void NoxaTimeSeriesCanvasView::setColumnBase(uint32_t base) {
    if (base == columnBase_) return;
    columnBase_ = base;
    setNeedsRedraw();
}

void NoxaTimeSeriesCanvasView::setData(std::vector<NoxaTimeSeriesEntry> data) {
    // Replaces the whole series even when it is equal, so every processor update leads to a
    // rebuild.
    data_ = std::move(data);
    setNeedsRedraw();
}

void NoxaTimeSeriesCanvasView::setNeedsRedraw() {
    needsRedraw_ = true;
    // Tells the enclosing layout to re-read sizeHint, which depends on the entry count, the column
    // width and the base.
    updateGeometry();
    // The layout pass: a resize that follows runs it again with the new
    // size.
    layoutSubviews();
}

QSize NoxaTimeSeriesCanvasView::sizeHint() const {
    if (!delegate_) return {};
    QSize size = delegate_->timeSeriesCanvasViewContentSize(const_cast<NoxaTimeSeriesCanvasView&>(*this));
    // For example, 41 entries at width 5.0 give ceil(205.0) = 205 pixels along the chart's
    // direction.
    const int length = static_cast<int>(std::ceil(double(data_.size()) * columnWidth_));
    // Bottom and top bases lay the columns along x, so the width grows; any other base grows the
    // height.
    if (columnBase_ == kChartBaseBottom || columnBase_ == kChartBaseTop) {
        size.setWidth(std::max(size.width(), length));
    } else {
        size.setHeight(std::max(size.height(), length));
    }
    return size;
}

void NoxaTimeSeriesCanvasView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The outline is laid out against the canvas's size: a new size needs a
    // new outline, or the newest columns end up off the edge.
    needsRedraw_ = true;
    layoutSubviews();
}

void NoxaTimeSeriesCanvasView::layoutSubviews() {
    if (needsRedraw_) redrawChart();
}

void NoxaTimeSeriesCanvasView::redrawChart() {
    const QRect bounds = rect();
    // Returns before clearing needsRedraw_, so a later resize or data change tries again, and the
    // last path stays as painted.
    if (data_.empty() || bounds.isEmpty()) return;
    // The area starts at the widget's origin, so the outline is in widget coordinates.
    const ChartRect area{0, 0, double(bounds.width()), double(bounds.height())};
    const ChartPath outline =
        NoxaTimeSeriesChartPathFactory::chartPathFromEntries(data_, columnBase_, area, columnWidth_, 0);
    QPainterPath path;
    // An empty outline gives an empty path, which paintEvent skips.
    if (!outline.points.empty()) {
        path.moveTo(outline.points.front().x, outline.points.front().y);
        for (size_t i = 1; i < outline.points.size(); ++i) path.lineTo(outline.points[i].x, outline.points[i].y);
        path.closeSubpath();
    }
    path_ = path;
    fill_ = columnColor_;
    needsRedraw_ = false;
    ++redraws_;
    // Only schedules a paint; paintEvent uses path_ and fill_ as stored here.
    update();
}

void NoxaTimeSeriesCanvasView::paintEvent(QPaintEvent*) {
    if (path_.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path_, fill_);
}

}  // namespace viewer
