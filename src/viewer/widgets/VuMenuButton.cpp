/*
 * A flat push button drawn by hand as a popup menu entry. paintEvent fills the background and
 * draws the title using two stored colours; setLook stores them, and the hover, leave and
 * selection handlers choose them. Hovering closes the sub-menus of sibling entries under the same
 * parent, then opens this entry's own sub-menu.
 */
#include "viewer/widgets/VuMenuButton.h"

#include <QPainter>

#include "viewer/widgets/VuPopoverV2.h"

namespace viewer {

namespace {

// Pixels between the entry's left edge and its title; the right edge gets no inset.
constexpr int kTitleInset = 6;

}  // namespace

VuMenuButton::VuMenuButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setFocusPolicy(Qt::StrongFocus);
    setDefaultSettings();
}

void VuMenuButton::translate(const QString& text) {
    setText(text);
    setDefaultSettings();
}

void VuMenuButton::setSubmenuV2(VuPopoverV2* submenu, VuPopoverV2* parent) {
    SubmenuV2_ = submenu;
    ParentV2_ = parent;
    HasSubmenu_ = true;
}

void VuMenuButton::closeSubmenu() {
    if (HasSubmenu_ && SubmenuV2_) SubmenuV2_->ClosePopover();
}

void VuMenuButton::closeAllPopups() {
    if (parentWidget() == nullptr) return;
    for (QObject* sibling : parentWidget()->children()) {
        auto* entry = dynamic_cast<VuMenuButton*>(sibling);
        if (entry != nullptr && entry != this) entry->closeSubmenu();
    }
}

void VuMenuButton::setLook(const QColor& background, const QColor& title) {
    cellBackground_ = background;
    titleColor_ = title;
    update();
}

void VuMenuButton::setDefaultSettings() {
    // An invalid background makes paintEvent fill nothing. A selected entry keeps the highlight
    // colour for its title.
    setLook(QColor(), selected_ ? palette().color(QPalette::Highlight) : palette().color(QPalette::ButtonText));
}

void VuMenuButton::setSelectedStateOn() {
    selected_ = true;
    setLook(QColor(), palette().color(QPalette::Highlight));
}

void VuMenuButton::setSelectedStateOff() {
    selected_ = false;
    setDefaultSettings();
}

void VuMenuButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    setLook(palette().color(QPalette::Highlight), palette().color(QPalette::HighlightedText));
    // Sibling sub-menus close before this entry's opens, so moving the mouse from one entry to the
    // next leaves only the new entry's sub-menu open.
    closeAllPopups();
    // A disabled entry is highlighted but opens nothing.
    if (HasSubmenu_ && isEnabled() && SubmenuV2_) SubmenuV2_->showPopup(this);
}

void VuMenuButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    setDefaultSettings();
}

// The base paintEvent is not called, so no button frame or focus mark is drawn.
void VuMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (cellBackground_.isValid()) painter.fillRect(rect(), cellBackground_);
    painter.setPen(titleColor_);
    painter.setFont(font());
    painter.drawText(rect().adjusted(kTitleInset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace viewer
