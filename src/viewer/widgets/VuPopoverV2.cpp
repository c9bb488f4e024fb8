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

namespace {

// `origin` moved as little as needed for `size` to lie inside `area`; a
// side longer than the area keeps its near edge on the area's.
QPoint keptInside(QPoint origin, const QSize& size, const QRect& area) {
    origin.setX(std::max(area.left(), std::min(origin.x(), area.right() + 1 - size.width())));
    origin.setY(std::max(area.top(), std::min(origin.y(), area.bottom() + 1 - size.height())));
    return origin;
}

// The window a popup opened from `anchor` stays inside: the anchor's own,
// or for a popup that an owner window carries, that owner's. None for a
// popup without an owner.
const QWidget* owningWindow(const QWidget* anchor) {
    const QWidget* window = anchor->window();
    while (window != nullptr && window->windowType() == Qt::Popup) {
        const QWidget* owner = window->parentWidget();
        window = owner ? owner->window() : nullptr;
    }
    return window;
}

// `popupGeometry` with the window whose lower half turns a menu upwards
// (`opensInto`) apart from the window it stays inside (`keptIn`).
QRect placePopup(const QRect& anchor, const QRect& opensInto, const QRect& keptIn, const QRect& screen,
                 QSize size, PopupAlign align) {
    QPoint origin;
    if (align == PopupAlign::Centred) {
        origin = QPoint(anchor.left() + anchor.width() / 2 - size.width() / 2, anchor.bottom() + 1);
    } else {
        const bool upwards = anchor.center().y() > opensInto.center().y();
        origin = QPoint(anchor.left(), upwards ? anchor.top() - size.height() : anchor.bottom() + 1);
    }
    if (!keptIn.isEmpty()) {
        size.setWidth(std::min(size.width(), keptIn.width()));
        origin = keptInside(origin, size, keptIn);
    }
    if (!screen.isEmpty()) origin = keptInside(origin, size, screen);
    return QRect(origin, size);
}

}  // namespace

QRect popupGeometry(const QRect& anchor, const QRect& window, const QRect& screen, const QSize& popup,
                    PopupAlign align) {
    return placePopup(anchor, window, window, screen, popup, align);
}

QRect popupGeometry(const QWidget* anchor, const QSize& popup, PopupAlign align) {
    const auto frameOf = [](const QWidget* window) { return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()); };
    const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QWidget* owner = owningWindow(anchor);
    const QScreen* screen = anchor->screen();
    return placePopup(button, frameOf(anchor->window()), owner ? frameOf(owner) : QRect(),
                      screen ? screen->availableGeometry() : QRect(), popup, align);
}

QPoint popupOrigin(const QRect& anchor, const QRect& window, const QRect& screen, const QSize& popup) {
    return popupGeometry(anchor, window, screen, popup).topLeft();
}

QPoint popupOrigin(const QWidget* anchor, const QSize& popup) { return popupGeometry(anchor, popup).topLeft(); }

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
        // the menu as far as the window has room.
        popover_->setGeometry(popupGeometry(view, size()));
        // The menu stands out from the window it hangs over: it is drawn on
        // the base colour of entry fields, not on the window's own.
        QPalette palette;
        palette.setColor(QPalette::Window, palette.color(QPalette::Base));
        popover_->setPalette(palette);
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
