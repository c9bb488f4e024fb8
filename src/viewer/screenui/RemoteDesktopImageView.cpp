/*
 * The picture widget of the remote screen. It keeps the last frame as a picture that shares the
 * frame's pixels. When the size holds, it repaints only the frame's changed rectangles, and before
 * any frame it paints a placeholder. Mouse, wheel and key events become orders and key reports for
 * the owning RemoteDesktop, which does all mapping and sending. A child layer draws the remote
 * cursor on top without taking mouse events. Dropped local files go to the block set with
 * SetOnDraggFilesBlock.
 */
#include "viewer/screenui/RemoteDesktopImageView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include "viewer/screen/RemoteDesktopModel.h"
#include "viewer/screenui/FrameImage.h"
#include "viewer/screenui/RemoteDesktop.h"

namespace viewer {

namespace {

// Only left and right keep their own button; middle and every other button become Other.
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

// X11's caps-lock bit in a key event's modifier state, and the bits of
// the active layout group.
constexpr quint32 kX11LockMask = 0x2;
// The group sits in bits 13 and 14 of the native state. For example, a state of 0x2002 gives
// (0x2002 >> 13) & 3 = 1, and caps lock set.
constexpr int kX11GroupShift = 13;
constexpr quint32 kX11GroupBits = 0x3;

// The local paths among the dragged items; empty when the drag carries no
// files.
std::vector<std::string> localFilePaths(const QMimeData* mime) {
    // URLs that are not local files are skipped, so a drag of web links alone yields an empty list
    // and is refused.
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

}  // namespace

// The remote cursor's picture, stretched over its box; mouse events pass
// through it to the picture below.
class RemoteDesktopImageView::CursorLayer : public QWidget {
public:
    explicit CursorLayer(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // This is only the starting box at the origin; moving and sizing it goes through
        // cursorLayer().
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
        // The picture is drawn into the whole layer, so it stretches to whatever box the layer is
        // given.
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

RemoteDesktopImageView::RemoteDesktopImageView(RemoteDesktop& owner)
    : owner_(owner), cursor_(new CursorLayer(this)) {
    // Every paint covers each pixel, with the picture or a fill, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking makes moves with no button held arrive, and these become Moved orders.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // The pointer shape follows the view-only state only when this is called, so it must be called
    // again after that state changes.
    resetCursorRects();
}

void RemoteDesktopImageView::setFrame(std::shared_ptr<const ScreenFrame> frame) {
    // The old size decides whether the changed rectangles can be trusted for a partial repaint.
    const QSize before = image_.size();
    frame_ = std::move(frame);
    // The picture reads the frame's pixels, which `frame_` keeps alive.
    image_ = frame_ ? viewer::frameImage(*frame_) : QImage();
    // A full repaint is needed with no picture, with a new size (old scaled areas no longer
    // match), or when the frame lists no changes.
    if (image_.isNull() || image_.size() != before || frame_->changed.empty()) {
        update();
        return;
    }
    // Only where the frame changed, scaled as painted; a pixel's smoothed
    // neighbours change with it, hence the margin.
    const double scaleX = double(width()) / image_.width();
    const double scaleY = double(height()) / image_.height();
    // For example, a 1920-wide frame in a 960-wide view gives scaleX 0.5. A change at x 100, width
    // 10 becomes 50..55, then 48..57 with the margin. At 1:1 nothing is smoothed, so the margin is
    // 0.
    const int margin = image_.size() == size() ? 0 : 2;
    for (const FrameRect& changed : frame_->changed) {
        const QRectF scaled(changed.x * scaleX, changed.y * scaleY, changed.width * scaleX, changed.height * scaleY);
        // Intersecting with rect() keeps the widened area inside the widget.
        update(scaled.toAlignedRect().adjusted(-margin, -margin, margin, margin) & rect());
    }
}

void RemoteDesktopImageView::setPlaceholder(bool waiting) {
    // Dropping the frame releases its shared pixels along with the picture.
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

void RemoteDesktopImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (image_.isNull()) {
        // The waiting picture is the window background colour; otherwise the view is black.
        painter.fillRect(rect(), waiting_ ? palette().window() : QBrush(Qt::black));
        return;
    }
    // At its own size, only the region being repainted is copied, pixel for pixel.
    if (image_.size() == size()) {
        painter.drawImage(event->rect(), image_, event->rect());
        return;
    }
    // The painter keeps to the region being repainted.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image_);
}

void RemoteDesktopImageView::mousePressEvent(QMouseEvent* event) {
    // The owner's Option state selects the order variant; the point stays in this view's
    // coordinates for the owner to convert.
    owner_.mouseActionReceived(mouseActionOrder(MouseEventKind::Down, buttonOf(event->button()), owner_.optionHeld()),
                               event->position());
    // Clicking takes the keyboard focus, so the following keys go to the remote computer.
    setFocus();
}

void RemoteDesktopImageView::mouseReleaseEvent(QMouseEvent* event) {
    owner_.mouseActionReceived(mouseActionOrder(MouseEventKind::Up, buttonOf(event->button()), owner_.optionHeld()),
                               event->position());
}

void RemoteDesktopImageView::mouseMoveEvent(QMouseEvent* event) {
    // Any held button makes a drag. The order always names the left button and no Option,
    // whichever button is held.
    const MouseEventKind kind = event->buttons() == Qt::NoButton ? MouseEventKind::Moved : MouseEventKind::Dragged;
    owner_.mouseActionReceived(mouseActionOrder(kind, MouseButton::Left, false), event->position());
    if (kind == MouseEventKind::Moved) owner_.mouseMoved();
}

void RemoteDesktopImageView::wheelEvent(QWheelEvent* event) {
    // The event is accepted even in view-only mode, so the wheel never reaches the scroll area.
    event->accept();
    if (owner_.viewOnly()) return;
    // One notch is 120 eighths of a degree, one line of scrolling; only
    // the vertical wheel is passed on.
    owner_.mouseScrollActionReceived(RemoteDesktopModel::wheelData(event->angleDelta().y() / 120.0));
}

void RemoteDesktopImageView::keyPressEvent(QKeyEvent* event) {
    // Accepting keeps keys such as the arrows from reaching the scroll area.
    event->accept();
    if (owner_.viewOnly()) return;
    const Qt::KeyboardModifiers held = event->modifiers();
    LocalKeyboard::Reported reported;
    reported.shift = held & Qt::ShiftModifier;
    reported.control = held & Qt::ControlModifier;
    // AltGr (group switch) is reported as alt.
    reported.alt = held & (Qt::AltModifier | Qt::GroupSwitchModifier);
    reported.meta = held & Qt::MetaModifier;
    reported.capsLock = (event->nativeModifiers() & kX11LockMask) != 0;
    reported.layoutGroup = (event->nativeModifiers() >> kX11GroupShift) & kX11GroupBits;
    // Press or release comes from the event type, because releases take this same path.
    owner_.keyEventReceived(event->nativeScanCode(), event->type() == QEvent::KeyPress, reported);
}

void RemoteDesktopImageView::keyReleaseEvent(QKeyEvent* event) {
    // The release shares the press handler; the event's type tells them apart.
    keyPressEvent(event);
}

bool RemoteDesktopImageView::focusNextPrevChild(bool) {
    return false;
}

void RemoteDesktopImageView::SetOnDraggFilesBlock(DraggedFilesAction action) {
    draggedFilesAction_ = std::move(action);
}

void RemoteDesktopImageView::dragEnterEvent(QDragEnterEvent* event) {
    // Files are offered as links, and only when the source allows it.
    if ((event->possibleActions() & Qt::LinkAction) && !localFilePaths(event->mimeData()).empty()) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void RemoteDesktopImageView::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = localFilePaths(event->mimeData());
    // A drop is refused without local files or without a block to take them.
    if (paths.empty() || !draggedFilesAction_) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
    // The block runs only after the drop has been accepted as a link.
    draggedFilesAction_(paths);
}

}  // namespace viewer
