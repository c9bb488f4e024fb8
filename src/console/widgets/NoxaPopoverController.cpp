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
    std::shared_ptr<NoxaPopoverController> controller(new NoxaPopoverController());
    auto* window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (view) layout->addWidget(view);
    window->installEventFilter(controller.get());
    controller->window_ = window;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, controller.get(),
                     [raw = controller.get()](QWindow* now) { raw->focusMoved(now); });
    return controller;
}

NoxaPopoverController::~NoxaPopoverController() {
    if (window_) {
        window_->removeEventFilter(this);
        delete window_.data();
    }
}

void NoxaPopoverController::presentWindowOnPosition(QPoint point, bool alignRightEdge, Completion completion) {
    if (closed_ || !window_) return;
    completion_ = std::move(completion);
    strongSelf_ = shared_from_this();
    window_->adjustSize();
    const auto topLeft = popoverTopLeft({double(point.x()), double(point.y())}, window_->width(), alignRightEdge);
    window_->move(allignToScreenWithTopLeft(QPoint(qRound(topLeft.x), qRound(topLeft.y))));
    window_->show();
    window_->raise();
    window_->activateWindow();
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
    if (window_ && !closed_) window_->close();
}

void NoxaPopoverController::focusMoved(QWindow* now) {
    // Another window of the program took the focus; when another program
    // does (no focus window here), the popover stays.
    if (!isShown() || !now || !window_) return;
    if (now == window_->windowHandle()) return;
    close();
}

bool NoxaPopoverController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.data()) {
        if (event->type() == QEvent::Close) {
            windowClosing();
        } else if (event->type() == QEvent::Resize && isShown()) {
            window_->move(allignToScreenWithTopLeft(window_->pos()));
        }
    }
    return QObject::eventFilter(watched, event);
}

void NoxaPopoverController::windowClosing() {
    if (closed_) return;
    closed_ = true;
    if (completion_) {
        auto completion = std::move(completion_);
        completion(*this);
    }
    // The window and the self-reference go on the next turn of the loop,
    // after the close event has been handled.
    if (window_) window_->deleteLater();
    QMetaObject::invokeMethod(qApp, [keep = std::move(strongSelf_)] {}, Qt::QueuedConnection);
}

}  // namespace console
