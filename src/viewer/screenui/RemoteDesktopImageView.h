#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

#include "viewer/screen/ImageFlowWindow.h"

namespace viewer {

class RemoteDesktop;

// The picture of the remote screen inside the remote desktop's scroll
// view: paints the last frame scaled to its own size, carries the remote
// cursor as a child above it, and reports mouse and wheel events to its
// owner with the button orders of the mouse records. It converts nothing
// itself.
//
// Threads: main thread only.
class RemoteDesktopImageView : public QWidget {
public:
    explicit RemoteDesktopImageView(RemoteDesktop& owner);

    // The frame to paint; its pixels stay shared, not copied.
    void setFrame(std::shared_ptr<const ScreenFrame> frame);
    QImage frameImage() const { return image_; }
    // Before the first frame: a black picture, or the waiting picture.
    void setPlaceholder(bool waiting);

    QWidget& cursorLayer();
    const QWidget& cursorLayer() const;
    void setCursorImage(QImage image);

    // The pointer shape over the picture: not allowed in view-only mode.
    void resetCursorRects();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class CursorLayer;

    RemoteDesktop& owner_;
    std::shared_ptr<const ScreenFrame> frame_;
    QImage image_;
    bool waiting_ = false;
    CursorLayer* cursor_;
};

}  // namespace viewer
