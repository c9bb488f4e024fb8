#include "viewer/screenui/RemoteDesktopImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "viewer/screen/RemoteDesktopModel.h"
#include "viewer/screenui/RemoteDesktop.h"

namespace viewer {

namespace {

MouseButton buttonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    default:
        return MouseButton::Other;
    }
}

}  // namespace

// The remote cursor's picture, stretched over its box; mouse events pass
// through it to the picture below.
class RemoteDesktopImageView::CursorLayer : public QWidget {
public:
    explicit CursorLayer(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(0, 0, RemoteDesktopModel::kCursorSide, RemoteDesktopModel::kCursorSide);
    }

    void setImage(QImage image) {
        image_ = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

RemoteDesktopImageView::RemoteDesktopImageView(RemoteDesktop& owner)
    : owner_(owner), cursor_(new CursorLayer(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    resetCursorRects();
}

void RemoteDesktopImageView::setFrame(std::shared_ptr<const ScreenFrame> frame) {
    frame_ = std::move(frame);
    if (frame_ && frame_->width > 0 && frame_->height > 0 &&
        frame_->pixels.size() >= size_t(frame_->width) * frame_->height * 4) {
        // The frame is opaque whatever its alpha bytes hold (a new frame
        // buffer's are 0), so the fourth byte is read as padding.
        image_ = QImage(frame_->pixels.data(), int(frame_->width), int(frame_->height), int(frame_->width * 4),
                        QImage::Format_RGBX8888);
    } else {
        image_ = QImage();
    }
    update();
}

void RemoteDesktopImageView::setPlaceholder(bool waiting) {
    frame_.reset();
    image_ = QImage();
    waiting_ = waiting;
    update();
}

QWidget& RemoteDesktopImageView::cursorLayer() {
    return *cursor_;
}

const QWidget& RemoteDesktopImageView::cursorLayer() const {
    return *cursor_;
}

void RemoteDesktopImageView::setCursorImage(QImage image) {
    cursor_->setImage(std::move(image));
}

void RemoteDesktopImageView::resetCursorRects() {
    setCursor(owner_.viewOnly() ? Qt::ForbiddenCursor : Qt::ArrowCursor);
}

void RemoteDesktopImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(rect(), waiting_ ? palette().window() : QBrush(Qt::black));
        return;
    }
    if (image_.size() != size()) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image_);
}

void RemoteDesktopImageView::mousePressEvent(QMouseEvent* event) {
    owner_.mouseActionReceived(mouseActionOrder(MouseEventKind::Down, buttonOf(event->button()), owner_.optionHeld()),
                               event->position());
    setFocus();
}

void RemoteDesktopImageView::mouseReleaseEvent(QMouseEvent* event) {
    owner_.mouseActionReceived(mouseActionOrder(MouseEventKind::Up, buttonOf(event->button()), owner_.optionHeld()),
                               event->position());
}

void RemoteDesktopImageView::mouseMoveEvent(QMouseEvent* event) {
    const MouseEventKind kind = event->buttons() == Qt::NoButton ? MouseEventKind::Moved : MouseEventKind::Dragged;
    owner_.mouseActionReceived(mouseActionOrder(kind, MouseButton::Left, false), event->position());
    if (kind == MouseEventKind::Moved) owner_.mouseMoved();
}

void RemoteDesktopImageView::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (owner_.viewOnly()) return;
    // One notch is 120 eighths of a degree, one line of scrolling; only
    // the vertical wheel is passed on.
    owner_.mouseScrollActionReceived(RemoteDesktopModel::wheelData(event->angleDelta().y() / 120.0));
}

}  // namespace viewer
