#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/screen/ImageFlowWindow.h"

namespace viewer {

class RemoteDesktop;

// The picture of the remote screen inside the remote desktop's scroll
// view: paints the last frame scaled to its own size, carries the remote
// cursor as a child above it, and reports mouse, wheel and key events to
// its owner with the button orders of the mouse records. It converts
// nothing itself. Files dropped on it are handed to the drop block.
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

    // Receives the local paths of the files dropped on the picture.
    using DraggedFilesAction = std::function<void(const std::vector<std::string>& paths)>;
    void SetOnDraggFilesBlock(DraggedFilesAction action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Tab and Backtab are keys of the remote computer, not focus moves.
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class CursorLayer;

    RemoteDesktop& owner_;
    std::shared_ptr<const ScreenFrame> frame_;
    QImage image_;
    bool waiting_ = false;
    CursorLayer* cursor_;
    DraggedFilesAction draggedFilesAction_;
};

}  // namespace viewer
