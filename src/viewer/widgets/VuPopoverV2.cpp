#include "viewer/widgets/VuPopoverV2.h"

#include <QScreen>

#include <algorithm>

#include <QFontMetricsF>

#include <exception>
#include <vector>

#include "noxautils/log/Log.h"
#include "viewer/widgets/MenuWidening.h"
#include "viewer/widgets/VuMenuButton.h"

namespace viewer {

namespace {

// Widens `view` and the subviews of `container` (the view itself in the
// second form) to the longest entry.
void widen(QWidget& view, QWidget& container) {
    std::vector<QWidget*> widgets;
    std::vector<MenuSubview> subviews;
    for (QObject* child : container.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr) continue;
        MenuSubview subview;
        subview.frame = {static_cast<double>(widget->x()), static_cast<double>(widget->y()),
                         static_cast<double>(widget->width()), static_cast<double>(widget->height())};
        if (auto* entry = dynamic_cast<VuMenuButton*>(widget)) {
            subview.isMenuEntry = true;
            subview.titleWidth = QFontMetricsF(entry->font()).horizontalAdvance(entry->text());
        }
        subview.isButton = dynamic_cast<QAbstractButton*>(widget) != nullptr;
        widgets.push_back(widget);
        subviews.push_back(subview);
    }
    const double current = view.width();
    const double width = widenedMenuWidth(current, subviews);
    if (width <= current) return;
    const int newWidth = static_cast<int>(width);
    view.resize(newWidth, view.height());
    if (&container != &view) container.resize(newWidth, container.height());
    widenMenuSubviews(width, subviews);
    for (size_t index = 0; index < widgets.size(); ++index) {
        const auto& frame = subviews[index].frame;
        widgets[index]->setGeometry(static_cast<int>(frame.x), static_cast<int>(frame.y),
                                    static_cast<int>(frame.width), static_cast<int>(frame.height));
    }
}

}  // namespace

VuPopoverV2::VuPopoverV2(QWidget* parent) : NoxaViewController(parent) {}

VuPopoverV2::~VuPopoverV2() {
    // The popup holds this menu as its content; take it back first.
    if (popover_ && QWidget::parentWidget() == popover_) QWidget::setParent(nullptr);
    delete popover_.data();
}

void VuPopoverV2::onViewDidLoad() {
    NoxaViewController::onViewDidLoad();
    checkIfNeedsToBeResized();
}

void VuPopoverV2::checkIfNeedsToBeResized() {
    try {
        const auto children = this->children();
        QWidget* first = nullptr;
        for (QObject* child : children) {
            if ((first = qobject_cast<QWidget*>(child)) != nullptr) break;
        }
        auto* container = dynamic_cast<VuPopoverView*>(first);
        if (container == nullptr) return;
        widen(*this, *container);
    } catch (const std::exception& exception) {
        noxa::log::info("VuPopoverV2::checkIfNeedsToBeResized - Exception: {}", exception.what());
    }
}

void VuPopoverV2::checkIfNeedsToBeResized_V2() {
    try {
        widen(*this, *this);
    } catch (const std::exception& exception) {
        noxa::log::info("VuPopoverV2::checkIfNeedsToBeResized_V2 - Exception: {}", exception.what());
    }
}

bool VuPopoverV2::IsShown() const { return popover_ && popover_->isVisible(); }

QPoint popupOrigin(const QRect& anchor, const QRect& window, const QRect& screen, const QSize& popup) {
    const bool upwards = anchor.center().y() > window.center().y();
    QPoint origin(anchor.left(), upwards ? anchor.top() - popup.height() : anchor.bottom() + 1);
    if (screen.isEmpty()) return origin;
    origin.setX(std::max(screen.left(), std::min(origin.x(), screen.right() + 1 - popup.width())));
    origin.setY(std::max(screen.top(), std::min(origin.y(), screen.bottom() + 1 - popup.height())));
    return origin;
}

QPoint popupOrigin(const QWidget* anchor, const QSize& popup) {
    const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QWidget* window = anchor->window();
    const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QScreen* screen = anchor->screen();
    return popupOrigin(button, frame, screen ? screen->availableGeometry() : QRect(), popup);
}

void VuPopoverV2::showPopup(QWidget* view) {
    if (view == nullptr) return;
    try {
        loadViewIfNeeded();
        if (!popover_) {
            // Transient: the popup closes when the user works elsewhere.
            popover_ = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
            QWidget::setParent(popover_);
            move(0, 0);
            show();
        }
        // Whatever edge was asked for, the menu hangs from the view's left
        // edge, under it (over it in the window's lower half), as large as
        // the menu.
        popover_->resize(size());
        popover_->move(popupOrigin(view, size()));
        popover_->setPalette(QPalette());
        popover_->show();
    } catch (const std::exception& exception) {
        noxa::log::info("VuPopoverV2::showPopup - Error: {}", exception.what());
    }
}

void VuPopoverV2::ClosePopover() {
    if (popover_) popover_->hide();
}

void VuPopoverV2::CloseAll() {
    CloseParent();
    ClosePopover();
}

void VuPopoverV2::CloseParent() {
    if (Parent_) Parent_->ClosePopover();
}

}  // namespace viewer
