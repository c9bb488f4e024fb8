/*
 * Builds popovers in two forms: a frameless tool window of their own, or a hidden child overlay of
 * a host window. Both go through showing, which lays the view into the frame, filters the frame's
 * events and follows focus changes. Presenting stores the completion and a shared pointer to the
 * controller itself; that pointer keeps the controller alive and is what isShown reads. A Close
 * event on the frame leads to windowClosing, which runs the completion once and schedules the
 * frame's deletion. It also releases the self-reference on the next loop turn. keptInside corrects
 * positions against the screens for a window, and against the host's rectangle for an overlay.
 */
#include "console/widgets/NoxaPopoverController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <vector>

#include "console/widgets/PopoverPlacement.h"

namespace console {

namespace {

noxa::ui::Rect toRect(const QRect& rect) {
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

}  // namespace

std::shared_ptr<NoxaPopoverController> NoxaPopoverController::initWithView(QWidget* view) {
    auto* window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    // With WA_DeleteOnClose off, the controller decides when the frame goes: deleteLater in
    // windowClosing, or delete in its destructor.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return showing(window, view);
}

std::shared_ptr<NoxaPopoverController> NoxaPopoverController::initWithView(QWidget* view, QWidget* host) {
    // Without a host, this is the popover in a window of its own.
    if (!host) return initWithView(view);
    // As a child of the host's top-level window, the overlay lies over that window's content. It
    // stays hidden until it is presented.
    auto* overlay = new QWidget(host->window());
    overlay->hide();
    // A click inside stays inside: it is no click elsewhere in the window.
    overlay->setAttribute(Qt::WA_NoMousePropagation);
    auto controller = showing(overlay, view);
    // A click elsewhere in the program closes it, as it would take the
    // focus from a window of its own.
    qApp->installEventFilter(controller.get());
    return controller;
}

std::shared_ptr<NoxaPopoverController> NoxaPopoverController::showing(QWidget* frame, QWidget* view) {
    // Plain new is used because the constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<NoxaPopoverController> controller(new NoxaPopoverController());
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    if (view) layout->addWidget(view);
    frame->installEventFilter(controller.get());
    controller->window_ = frame;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, controller.get(),
                     [raw = controller.get()](QWindow* now) { raw->focusMoved(now); });
    return controller;
}

NoxaPopoverController::~NoxaPopoverController() {
    if (window_) {
        window_->removeEventFilter(this);
        // The filter is removed first, then the frame is deleted together with the view the layout
        // placed in it.
        delete window_.data();
    }
}

void NoxaPopoverController::presentWindowOnPosition(QPoint point, bool alignRightEdge, Completion completion) {
    // A closed popover, or one whose frame is gone, is never shown again.
    if (closed_ || !window_) return;
    completion_ = std::move(completion);
    // strongSelf_ keeps the controller alive while shown, even after callers drop their pointers,
    // and makes isShown true.
    strongSelf_ = shared_from_this();
    // adjustSize runs first, so the right-edge alignment uses the frame's current size.
    window_->adjustSize();
    const auto topLeft = popoverTopLeft({double(point.x()), double(point.y())}, window_->width(), alignRightEdge);
    QPoint corner(qRound(topLeft.x), qRound(topLeft.y));
    // An overlay is positioned in its parent's coordinates, so the screen corner is mapped into
    // them.
    if (!window_->isWindow()) corner = window_->parentWidget()->mapFromGlobal(corner);
    window_->move(keptInside(corner));
    window_->show();
    window_->raise();
    // Only a window of its own is activated. An overlay stays within the host's window.
    if (window_->isWindow()) window_->activateWindow();
}

QPoint NoxaPopoverController::keptInside(QPoint topLeft) const {
    // A separate window, or a missing frame, is fitted to the screens.
    if (!window_ || window_->isWindow()) return allignToScreenWithTopLeft(topLeft);
    // Inside the host window, as a window is inside its screen.
    const noxa::ui::Rect host = toRect(window_->parentWidget()->rect());
    // The host's rectangle is both the full and the available area of a single screen frame.
    const ScreenFrames frames[] = {{host, host}};
    const auto fitted = fitTopLeftOnScreens({double(topLeft.x()), double(topLeft.y())},
                                            {double(window_->width()), double(window_->height())}, frames);
    return {qRound(fitted.x), qRound(fitted.y)};
}

QPoint NoxaPopoverController::allignToScreenWithTopLeft(QPoint topLeft) const {
    std::vector<ScreenFrames> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back({toRect(screen->geometry()), toRect(screen->availableGeometry())});
    }
    const QSize size = window_ ? window_->size() : QSize();
    const auto fitted = fitTopLeftOnScreens({double(topLeft.x()), double(topLeft.y())},
                                            {double(size.width()), double(size.height())}, screens);
    return {qRound(fitted.x), qRound(fitted.y)};
}

void NoxaPopoverController::close() {
    // Closing raises the frame's Close event, which eventFilter turns into windowClosing.
    if (window_ && !closed_) window_->close();
}

void NoxaPopoverController::focusMoved(QWindow* now) {
    // Another window of the program took the focus; when another program
    // does (no focus window here), the popover stays.
    if (!isShown() || !now || !window_) return;
    // Focus on the window that holds the popover keeps it open; for an overlay, that is the host
    // window.
    if (now == window_->window()->windowHandle()) return;
    close();
}

bool NoxaPopoverController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.data()) {
        if (event->type() == QEvent::Close) {
            windowClosing();
        } else if (event->type() == QEvent::Resize && isShown()) {
            // After a resize while shown, the frame is moved back so that it stays inside.
            window_->move(keptInside(window_->pos()));
        }
    } else if (event->type() == QEvent::MouseButtonPress && isShown() && window_ && !window_->isWindow()) {
        auto* clicked = qobject_cast<QWidget*>(watched);
        if (clicked && clicked != window_ && !window_->isAncestorOf(clicked)) close();
    }
    // No event is consumed, because the base implementation returns false.
    return QObject::eventFilter(watched, event);
}

void NoxaPopoverController::windowClosing() {
    // closed_ makes the close handling run only once, even if Close events arrive again.
    if (closed_) return;
    closed_ = true;
    if (completion_) {
        // The completion is moved out before the call, so completion_ is empty and cannot run a
        // second time.
        auto completion = std::move(completion_);
        completion(*this);
    }
    // The window and the self-reference go on the next turn of the loop,
    // after the close event has been handled.
    if (window_) window_->deleteLater();
    // The lambda owns the self-reference and is destroyed after the queued call runs, which may
    // destroy the controller.
    QMetaObject::invokeMethod(qApp, [keep = std::move(strongSelf_)] {}, Qt::QueuedConnection);
}

}  // namespace console
