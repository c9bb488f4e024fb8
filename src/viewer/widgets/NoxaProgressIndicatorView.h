#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "platform/Clock.h"

namespace viewer {

// The busy spinner: an arc on a rounded square that turns steadily while
// it grows and shrinks, each new arc starting where the last one ended.
//
// Threads: main thread only.
class NoxaProgressIndicatorView : public QWidget {
public:
    explicit NoxaProgressIndicatorView(QWidget* parent = nullptr);

    void setStrokeWidth(double width);
    void setCornerRadius(double radius);
    void setSpinnerColor(const QColor& color);
    void setSpinnerBackgroundColor(const QColor& color);
    double strokeWidth() const { return strokeWidth_; }
    double cornerRadius() const { return cornerRadius_; }
    QColor spinnerColor() const { return spinnerColor_; }
    QColor spinnerBackgroundColor() const { return spinnerBackgroundColor_; }

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }

    // Moves the animation on by `seconds`; the frame timer calls it with
    // the time since the last frame.
    void advanceAnimation(double seconds);
    // The arc's angle at the start of the current cycle, within one turn.
    double rotation() const { return rotation_; }
    // Seconds into the current grow-and-shrink cycle.
    double cycleTime() const { return cycleTime_; }
    // The arc's radius and line width, once built for a size.
    struct Arc {
        double radius = 0;
        double lineWidth = 0;
    };
    std::optional<Arc> arc() const { return arc_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildLayers();

    bool animating_ = false;
    double strokeWidth_;
    double cornerRadius_ = 5;
    QColor spinnerColor_;
    QColor spinnerBackgroundColor_{Qt::white};
    double rotation_ = 0;
    double cycleTime_ = 0;
    double runningTime_ = 0;
    std::optional<Arc> arc_;
    QTimer frameTimer_;
    // When the last frame was drawn, by the installed clock.
    platform::SteadyTime lastFrame_{};
};

}  // namespace viewer
