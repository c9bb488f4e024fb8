/*
 * Shows a document widget in a scroll area's viewport and moves it by hand instead of letting the
 * base class scroll it. Four paths end in scrollTo: setting the document, the area's resize, the
 * document's resize (seen through an event filter) and scroll bar moves. scrollTo sets the bar
 * ranges and values and moves the document to the negated origin. The placing_ flag is raised
 * across scrollTo, so the bar changes it makes do not come back in through scrollContentsBy or the
 * filter. Small splitter, scroll bar and view subclasses here change only painting or drag
 * handling.
 */
#include "viewer/widgets/CustomClipView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

#include "noxautils/log/Log.h"

namespace viewer {

namespace {

class InvisibleHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

CustomClipView::CustomClipView(QWidget* parent) : QAbstractScrollArea(parent) {}

void CustomClipView::setDocumentView(QWidget* document) {
    // The old document is only unwatched here; it is neither deleted nor reparented.
    if (document_) document_->removeEventFilter(this);
    document_ = document;
    if (document == nullptr) return;
    // As a child of the viewport, the document is clipped to the visible area.
    document->setParent(viewport());
    document->installEventFilter(this);
    document->show();
    centerView();
}

ClipCentring::Size CustomClipView::documentSize() const {
    if (!document_) return {};
    return {static_cast<double>(document_->width()), static_cast<double>(document_->height())};
}

ClipCentring::Size CustomClipView::clipSize() const {
    return {static_cast<double>(viewport()->width()), static_cast<double>(viewport()->height())};
}

void CustomClipView::scrollTo(noxa::ui::Point origin) {
    if (!document_) return;
    placing_ = true;
    origin_ = QPoint(static_cast<int>(origin.x), static_cast<int>(origin.y));
    const ClipCentring::Size document = documentSize();
    const ClipCentring::Size clip = clipSize();
    // Example: a document of 500 in a clip of 200 gives a range of 0..300; a smaller document
    // gives 0..0.
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(document.width - clip.width)));
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(document.height - clip.height)));
    horizontalScrollBar()->setPageStep(static_cast<int>(clip.width));
    verticalScrollBar()->setPageStep(static_cast<int>(clip.height));
    // A negative origin, kept while centring a smaller document, stays in origin_ and in the move,
    // but the bars show 0.
    horizontalScrollBar()->setValue(std::max(0, origin_.x()));
    verticalScrollBar()->setValue(std::max(0, origin_.y()));
    // Example: origin (-100, 0) places the document 100 to the right of the viewport's left edge.
    document_->move(-origin_);
    placing_ = false;
}

void CustomClipView::centerView() {
    if (!document_) return;
    scrollTo(centring_.centerView(documentSize(), clipSize()));
}

void CustomClipView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    centerView();
}

void CustomClipView::scrollContentsBy(int, int) {
    // The deltas are not used; the bars' current values are read as the proposed origin and then
    // constrained.
    if (placing_ || !document_) return;
    const noxa::ui::Point proposed{static_cast<double>(horizontalScrollBar()->value()),
                                   static_cast<double>(verticalScrollBar()->value())};
    scrollTo(centring_.constrainScrollPoint(proposed, documentSize(), clipSize()));
}

bool CustomClipView::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the current document outside scrollTo recentre it on the recorded point.
    if (watched == document_ && event->type() == QEvent::Resize && !placing_) centerView();
    return QAbstractScrollArea::eventFilter(watched, event);
}

QSplitterHandle* CustomSplitView::createHandle() { return new InvisibleHandle(orientation(), this); }

void TransparentScroller::paintEvent(QPaintEvent*) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Mid));
    // Half the shorter side rounds the knob into a pill: an 8 by 40 knob gets a radius of 4.
    const double radius = std::min(knob.width(), knob.height()) / 2.0;
    painter.drawRoundedRect(QRectF(knob), radius, radius);
}

VuTableScrollView::VuTableScrollView(QWidget* parent) : QScrollArea(parent) { setAcceptDrops(true); }

void VuTableScrollView::dragEnterEvent(QDragEnterEvent* event) {
    noxa::log::info("NSScrollView - Dragging Entered...");
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void VuTableScrollView::dropEvent(QDropEvent* event) { event->accept(); }

void WhiteNSView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
}

}  // namespace viewer
