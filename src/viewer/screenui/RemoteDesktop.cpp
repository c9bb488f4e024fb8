/*
 * Shows the remote screen in a scroll area whose widget is a RemoteDesktopImageView;
 * RemoteDesktopModel keeps the size, fit, view-only and cursor state and computes fits, scroll
 * steps and mouse records, which this class applies to Qt widgets and passes to the Delegate and
 * keyboardManager_. Frames, cursor images and cursor moves may come from other threads; onMain
 * runs such work right away on the main queue, or posts it there. When the view is not fitted, a
 * repeating main-queue timer scrolls it as the mouse nears an edge. Screenshots are encoded as
 * JPEG, offered in a save dialog, written atomically and reported in a window-modal alert.
 */
#include "viewer/screenui/RemoteDesktop.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QFileDialog>
#include <QImageWriter>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QScrollBar>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/AlertIcons.h"
#include "platform/MainQueue.h"
#include "viewer/screenui/RemoteDesktopImageView.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// The tick of the edge auto-scroll; each tick reads the cursor and may move both scroll bars.
constexpr auto kAutoScrollInterval = std::chrono::milliseconds(10);
// Background colour of the screenshot alerts, as RGB.
constexpr QRgb kAlertBackground = 0xF5F8FB;

}  // namespace

// image_ is built with a reference to this view; setWidget makes the scroll area its parent.
RemoteDesktop::RemoteDesktop(Delegate* delegate, Texts texts, QWidget* parent)
    : QScrollArea(parent), delegate_(delegate), texts_(std::move(texts)), image_(new RemoteDesktopImageView(*this)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setWidget(image_);
    // A fitted picture, or one smaller than the view, sits in its middle.
    setAlignment(Qt::AlignCenter);
    image_->resize(0, 0);
    // Fitting is on from the start: no scroll bars.
    model_.fitToWindow = false;
    setFitToWindow(true);
    image_->setFocus();
}

RemoteDesktop::~RemoteDesktop() {
    PauseSizeScroller();
}

QWidget* RemoteDesktop::rdImage() const {
    return image_;
}

std::string RemoteDesktop::text(const std::string& key) const {
    // Without a texts function the key itself is shown.
    return texts_ ? texts_(key) : key;
}

void RemoteDesktop::onMain(std::function<void(RemoteDesktop&)> work) {
    // Work runs inline when no main queue is installed or when already on it. Otherwise it is
    // posted with a QPointer, so it is dropped if this widget is deleted before it runs.
    if (!platform::MainQueue::installed() || platform::MainQueue::shared().isCurrent()) {
        work(*this);
        return;
    }
    platform::MainQueue::shared().async([self = QPointer<RemoteDesktop>(this), work = std::move(work)] {
        if (self) work(*self);
    });
}

void RemoteDesktop::setSubLayerSize(int32_t width, int32_t height) {
    // Negative sizes are clamped to 0.
    image_->resize(std::max(width, 0), std::max(height, 0));
}

void RemoteDesktop::DrawOnSublayer(std::shared_ptr<const ScreenFrame> frame) {
    // Can be called from any thread; the frame is moved into the work and set on the main queue.
    onMain([frame = std::move(frame)](RemoteDesktop& self) mutable { self.image_->setFrame(std::move(frame)); });
}

QImage RemoteDesktop::currentImage() const {
    return image_->frameImage();
}

void RemoteDesktop::resetImage(int32_t width, int32_t height, uint32_t screenWidth, uint32_t screenHeight,
                               bool first) {
    // When the model rejects the reset, the view is left as it was.
    if (!model_.resetImage(width, height, screenWidth, screenHeight)) return;
    image_->setPlaceholder(first);
    setSubLayerSize(width, height);
    image_->setFocus();
}

void RemoteDesktop::setFitToWindow(bool fit) {
    if (fit == model_.fitToWindow) return;
    model_.fitToWindow = fit;
    // Fitted views never show scroll bars; unfitted ones show them as needed.
    const auto policy = fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void RemoteDesktop::adjustSize() {
    // There is nothing to size before resetImage has given the model an image.
    if (!model_.hasImage()) return;
    if (!model_.fitToWindow) {
        // Back to the picture's own size after a fitted layout; the edge
        // scrolling shows the rest.
        model_.resizedWidth = float(model_.width);
        model_.resizedHeight = float(model_.height);
        image_->resize(model_.width, model_.height);
        // Pausing and then resuming restarts the scroller, because ResumeSizeScroller returns
        // early while a timer is still valid.
        PauseSizeScroller();
        ResumeSizeScroller();
        return;
    }
    // Fitted views do not edge-scroll. The picture takes the model's fit of the viewport, rounded
    // to whole pixels.
    PauseSizeScroller();
    const QSize area = viewport()->size();
    const RemoteDesktopModel::Size size = model_.fit(area.width(), area.height());
    image_->resize(qRound(size.width), qRound(size.height));
}

void RemoteDesktop::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The picture is re-fitted on every resize, and focus goes back to it so keys keep reaching
    // the image.
    adjustSize();
    image_->setFocus();
}

void RemoteDesktop::ResumeSizeScroller() {
    // Starts at most one timer, and none while fitted or when no main queue is installed.
    if (scroller_.isValid() || model_.fitToWindow || !platform::MainQueue::installed()) return;
    scroller_ = platform::MainQueue::shared().every(kAutoScrollInterval, [self = QPointer<RemoteDesktop>(this)] {
        if (self) self->controlAutoScroller();
    });
}

void RemoteDesktop::PauseSizeScroller() {
    // Reset to an empty handle so isValid turns false and ResumeSizeScroller can start a new
    // timer.
    scroller_.cancel();
    scroller_ = {};
}

void RemoteDesktop::controlAutoScroller() {
    if (model_.fitToWindow) return;
    // The mouse is taken in this widget's coordinates, and the visible rect is the scroll offset
    // plus the viewport size. The model gives new scroll values, or nothing when no step is
    // needed.
    const QPoint mouse = mapFromGlobal(QCursor::pos());
    const QSize shown = viewport()->size();
    const RemoteDesktopModel::Rect visible{double(horizontalScrollBar()->value()),
                                           double(verticalScrollBar()->value()), double(shown.width()),
                                           double(shown.height())};
    if (auto target = model_.autoScrollStep(mouse.x(), mouse.y(), width(), height(), visible, image_->width(),
                                            image_->height())) {
        horizontalScrollBar()->setValue(int(target->first));
        verticalScrollBar()->setValue(int(target->second));
    }
}

void RemoteDesktop::FullScreenView() {
    QWidget* w = window();
    // Toggles the whole top-level window, not just this view.
    if (w->isFullScreen()) {
        w->showNormal();
    } else {
        w->showFullScreen();
    }
}

void RemoteDesktop::ViewOnly() {
    // Flips the mode; setViewOnly also resets the image view's cursor rects.
    setViewOnly(!model_.viewOnly);
    log::info("RemoteDesktop::ViewOnly: {}", model_.viewOnly ? "YES" : "NO");
}

void RemoteDesktop::setViewOnly(bool on) {
    model_.viewOnly = on;
    image_->resetCursorRects();
}

bool RemoteDesktop::optionHeld() const {
    // Option counts as held when Meta is down, or when the delegate reports its Alt state as
    // active.
    if (QApplication::keyboardModifiers() & Qt::MetaModifier) return true;
    return delegate_ != nullptr && delegate_->GetIsAltActive();
}

void RemoteDesktop::mouseActionReceived(uint32_t order, QPointF point) {
    if (delegate_ == nullptr) return;
    // The pointer is corrected for full screen, then the model turns it into a record using the
    // image view's size and the delegate's desktop mapping. Nothing is sent when the model gives
    // no record.
    const auto tip = RemoteDesktopModel::correctedPointer(point.x(), point.y(), model_.isFullscreen);
    const auto record = model_.mouseActionReceived(order, tip.x, tip.y, image_->width(), image_->height(),
                                                   delegate_->desktopMapping());
    if (record) delegate_->SendMouseOrder(record->flags, record->x, record->y, record->data);
}

void RemoteDesktop::mouseScrollActionReceived(int32_t delta) {
    if (delegate_ == nullptr) return;
    // Nothing is sent when the model gives no record for the scroll delta.
    if (const auto record = model_.mouseScrollActionReceived(delta)) {
        delegate_->SendMouseOrder(record->flags, record->x, record->y, record->data);
    }
}

void RemoteDesktop::mouseMoved() {
    if (delegate_ != nullptr) delegate_->onMouseMoved();
}

void RemoteDesktop::keyEventReceived(uint32_t x11Keycode, bool press, const LocalKeyboard::Reported& reported) {
    // localKeyboard_ turns the X11 keycode into a KeyEvent; when it gives none, or no keyboard
    // manager is set, the key is dropped.
    const std::optional<KeyEvent> event = localKeyboard_.keyEvent(x11Keycode, press, reported);
    if (event && keyboardManager_) keyboardManager_->handleKeyEvent(*event, press);
}

void RemoteDesktop::sendDownKeys() {
    // The local key state is released first, then the keyboard manager sends its held keys.
    localKeyboard_.releaseAll();
    if (keyboardManager_) keyboardManager_->sendDownKeys();
}

void RemoteDesktop::handleShowRemoteCursor(bool show) {
    image_->cursorLayer().setVisible(show);
}

void RemoteDesktop::HandleMouseImage(noxa::ByteView pixels, int32_t width, int32_t height, int32_t hotspotX,
                                     int32_t hotspotY) {
    // An empty bitmap is ignored, and so is one whose rows the model cannot flip from the given
    // sizes.
    if (pixels.empty()) return;
    // The cursor bitmap stores its bottom row first. Rows are width × 4
    // bytes, read only as far as the pixels reach.
    auto rows = RemoteDesktopModel::cursorRowsTopDown(pixels, width, height);
    if (!rows) return;
    // The rows are moved into the work so the buffer lives until the QImage copy. The QImage only
    // wraps rows.data(), and copy() gives the cursor picture its own pixels.
    onMain([rows = std::move(*rows), width, height, hotspotX, hotspotY](RemoteDesktop& self) {
        // While the cursor layer is hidden, the picture is dropped and the hotspot stays
        // unchanged.
        if (self.image_->cursorLayer().isHidden()) return;
        // Straight alpha: the transparent colour's pixels vanish whatever
        // their colour bytes hold.
        QImage picture(rows.data(), width, height, width * 4, QImage::Format_RGBA8888);
        self.image_->setCursorImage(picture.copy());
        self.model_.mouseImageViewHotspotX = hotspotX;
        self.model_.mouseImageViewHotspotY = hotspotY;
    });
}

void RemoteDesktop::remoteMouseMovedToPosition(double x, double y) {
    onMain([x, y](RemoteDesktop& self) {
        // The model places the cursor frame from the remote position and the image view's size;
        // when it gives no frame, the layer does not move.
        const auto frame = self.model_.cursorFrame(x, y, self.image_->width(), self.image_->height());
        if (frame) self.image_->cursorLayer().setGeometry(frame->x, frame->y, frame->width, frame->height);
    });
}

QRect RemoteDesktop::cursorGeometry() const {
    return image_->cursorLayer().geometry();
}

bool RemoteDesktop::cursorVisible() const {
    return !image_->cursorLayer().isHidden();
}

void RemoteDesktop::takeScreenshot() {
    // A null image is logged and nothing is shown; copy() detaches the picture from the view's
    // frame.
    const QImage image = currentImage();
    if (image.isNull()) {
        log::error("Unable to get image");
        return;
    }
    showSaveScreenShotAlertWithImageRef(image.copy());
}

void RemoteDesktop::showSaveScreenShotAlertWithImageRef(const QImage& image) {
    // Encoded in memory before the dialog opens, at quality 100. The image is converted to RGB888
    // because JPEG has no alpha. A failed encode shows the error alert, and no dialog opens.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(100);
        if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) {
            log::error("Failed to take screenshot... {}", writer.errorString().toStdString());
            ShowAlertBox(false, text("take_screenshot_error"));
            return;
        }
    }
    const std::filesystem::path folder = RemoteDesktopModel::screenshotFolder();
    std::error_code error;
    // A failure to create the folder is only logged, and the dialog still opens.
    std::filesystem::create_directories(folder, error);
    if (error) log::error("Error Taking Screenshot - Create folder failed - {}", error.message());

    // An earlier save dialog that is still open is deleted, so one panel at most exists.
    if (savePanel_) delete savePanel_.data();
    auto* panel = new QFileDialog(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setDirectory(QString::fromStdString(folder.string()));
    panel->selectFile(QString::fromStdString(model_.screenshotName()));
    savePanel_ = panel;
    // The JPEG bytes are captured by value so they outlive this call; fileSelected fires only when
    // the user accepts, and the dialog deletes itself on close.
    connect(panel, &QFileDialog::fileSelected, this,
            [this, jpeg](const QString& path) { saveScreenshot(jpeg, path); });
    panel->open();
}

void RemoteDesktop::saveScreenshot(const QByteArray& jpeg, const QString& path) {
    // Written beside the target and moved over it, so a failed write leaves
    // no half file.
    QSaveFile file(path);
    // Open, a full write and commit must all succeed; a short write counts as a failure. Without a
    // commit, QSaveFile throws away its temporary file and the target stays untouched.
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size() && file.commit();
    if (saved) {
        log::info("Screenshot saved successfully...");
        model_.screenshotSaved();
        ShowAlertBox(true, text("take_screenshot_successfully"));
        return;
    }
    log::error("Failed to take screenshot...");
    log::error("Error Taking Screenshot - {}", file.errorString().toStdString());
    ShowAlertBox(false, text("take_screenshot_error"));
}

void RemoteDesktop::ShowAlertBox(bool success, const std::string& message) {
    // The alert is window-modal over the top-level window and deletes itself when closed; its
    // heading is the "success" or "event_error" text, and the message goes underneath.
    auto* alert = new QMessageBox(window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // An informational alert with the information picture on success, a
    // warning-style one with the error picture otherwise.
    using noxa::ui::AlertStyle;
    noxa::ui::setAlertIcon(*alert, success ? noxa::ui::alertIcon(AlertStyle::informational, "IconInformation.png")
                                           : noxa::ui::alertIcon(AlertStyle::warning, "IconErro.png"));
    alert->setText(QString::fromStdString(text(success ? "success" : "event_error")));
    alert->setInformativeText(QString::fromStdString(message));
    alert->addButton(QString::fromStdString(text("ok")), QMessageBox::AcceptRole);
    QPalette palette = alert->palette();
    palette.setColor(QPalette::Window, QColor(kAlertBackground));
    alert->setPalette(palette);
    alert->open();
}

}  // namespace viewer
