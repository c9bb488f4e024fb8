/*
 * A busy spinner drawn by hand. A timer reads the shared clock and feeds the real elapsed seconds
 * into advanceAnimation. That method builds up the cycle and running times and moves the arc's
 * base rotation on once per finished 1.5 s cycle. paintEvent fills a rounded background, then
 * draws the arc between SpinnerCycle's stroke start and end, turned by that rotation plus a steady
 * spin. The arc's radius and line width come from rebuildLayers. resizeEvent only refreshes an arc
 * that already exists, so nothing is painted until a setter changes a value while the widget has a
 * size.
 */
#include "viewer/widgets/NoxaProgressIndicatorView.h"

#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <numbers>

#include "viewer/widgets/SpinnerCycle.h"

namespace viewer {

namespace {

// A 16 ms frame gives about 60 frames a second.
constexpr int kFrameMilliseconds = 16;
// The platform's orange.
const QColor kDefaultSpinnerColor(0xFF, 0x80, 0x00);

}  // namespace

NoxaProgressIndicatorView::NoxaProgressIndicatorView(QWidget* parent)
    : QWidget(parent), strokeWidth_(SpinnerCycle::kAutomaticStrokeWidth), spinnerColor_(kDefaultSpinnerColor) {
    frameTimer_.setInterval(kFrameMilliseconds);
    // Time is measured by the clock, not the timer interval, so a late tick still moves the
    // animation by the real time that has passed.
    QObject::connect(&frameTimer_, &QTimer::timeout, this, [this] {
        const auto now = platform::Clock::shared()->now();
        const std::chrono::duration<double> elapsed = now - lastFrame_;
        lastFrame_ = now;
        advanceAnimation(elapsed.count());
    });
}

void NoxaProgressIndicatorView::setStrokeWidth(double width) {
    if (width == strokeWidth_) return;
    strokeWidth_ = width;
    rebuildLayers();
}

void NoxaProgressIndicatorView::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    rebuildLayers();
}

void NoxaProgressIndicatorView::setSpinnerColor(const QColor& color) {
    if (color == spinnerColor_) return;
    spinnerColor_ = color;
    rebuildLayers();
}

void NoxaProgressIndicatorView::setSpinnerBackgroundColor(const QColor& color) {
    if (color == spinnerBackgroundColor_) return;
    spinnerBackgroundColor_ = color;
    rebuildLayers();
}

void NoxaProgressIndicatorView::rebuildLayers() {
    // Without a size there is nothing to build yet.
    if (width() <= 0 || height() <= 0) return;
    // For example, width 40 gives radius 15 and, with the automatic stroke, a line width of 3.
    arc_ = Arc{SpinnerCycle::radius(width()), SpinnerCycle::lineWidth(strokeWidth_, width())};
    update();
}

void NoxaProgressIndicatorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The arc follows the size it is drawn at.
    if (arc_) rebuildLayers();
}

void NoxaProgressIndicatorView::startAnimation() {
    if (animating_) return;
    animating_ = true;
    cycleTime_ = 0;
    runningTime_ = 0;
    // The first tick then measures from the start instead of from an old frame.
    lastFrame_ = platform::Clock::shared()->now();
    frameTimer_.start();
}

void NoxaProgressIndicatorView::stopAnimation() {
    if (!animating_) return;
    // The cycle is dropped before it completes, so no new one starts.
    frameTimer_.stop();
    rotation_ = 0;
    cycleTime_ = 0;
    runningTime_ = 0;
    animating_ = false;
    update();
}

// Any overflow carries into the next cycle, and a long gap can finish several cycles at once. For
// example, cycleTime 1.49 plus 0.02 becomes 0.01, and the rotation moves on by 0.8 of a turn.
void NoxaProgressIndicatorView::advanceAnimation(double seconds) {
    if (!animating_ || seconds <= 0) return;
    runningTime_ += seconds;
    cycleTime_ += seconds;
    while (cycleTime_ >= SpinnerCycle::kCycleSeconds) {
        cycleTime_ -= SpinnerCycle::kCycleSeconds;
        rotation_ = SpinnerCycle::nextRotation(rotation_);
    }
    update();
}

// The background is drawn even when stopped. The arc is drawn only while animating and when it has
// length; at cycle time 0 its start and end are both 0.
void NoxaProgressIndicatorView::paintEvent(QPaintEvent*) {
    if (!arc_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(background, spinnerBackgroundColor_);
    if (!animating_) return;
    const double start = SpinnerCycle::strokeStart(cycleTime_);
    const double end = SpinnerCycle::strokeEnd(cycleTime_);
    if (end <= start) return;
    const double turn = rotation_ + SpinnerCycle::backgroundRotation(runningTime_);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    // Radians become degrees. The minus sign turns the arc counter-clockwise on screen, the same
    // way drawArc measures its angles.
    painter.rotate(-turn * 180 / std::numbers::pi);
    QPen pen(spinnerColor_, arc_->lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF circle(-arc_->radius, -arc_->radius, 2 * arc_->radius, 2 * arc_->radius);
    // Angles in sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(circle, static_cast<int>(start * 360 * 16), static_cast<int>((end - start) * 360 * 16));
}

}  // namespace viewer
