/*
 * Small Qt widgets and helpers: a hover-reactive text tab button, a flat splitter, a button that
 * paints its title vertically centred, a title-colouring helper and a wrapping-label factory.
 * Colours are changed through palettes; applyAttributedTitleForegroundColor sets the text roles
 * that the tab button recolours on each hover change.
 */
#include "console/widgets/ViewerOverButtonTabs.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace console {

namespace {
const QColor kTabsBrandColor(0xC0, 0x46, 0xFF);
}  // namespace

ViewerOverButtonTabs::ViewerOverButtonTabs(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
    // Applies the away state once, so a new button starts white and not underlined.
    setMouseInside(false);
}

void ViewerOverButtonTabs::setMouseInside(bool inside) {
    // A button with an icon keeps its font and colours on every hover change.
    if (!icon().isNull()) return;
    QFont titleFont = font();
    titleFont.setUnderline(inside);
    setFont(titleFont);
    applyAttributedTitleForegroundColor(*this, inside ? kTabsBrandColor : QColor(Qt::white));
}

void ViewerOverButtonTabs::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    setMouseInside(true);
}

void ViewerOverButtonTabs::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    setMouseInside(false);
}

CustomSplitView::CustomSplitView(QWidget* parent) : QSplitter(parent) {
    setAutoFillBackground(true);
    QPalette flat = palette();
    // The palette colours the background, and the style sheet gives the 1-pixel handle the same
    // colour so it cannot be seen.
    flat.setColor(QPalette::Window, QColor(0xF5, 0xF8, 0xFB));
    setPalette(flat);
    setHandleWidth(1);
    setStyleSheet(QStringLiteral("QSplitter::handle { background: #F5F8FB; }"));
}

QRect CentralVerticalAlignmentButton::titleRect(const QRect& bounds, int titleHeight) {
    // Example: bounds at y 0, 40 high, and a title 16 high put the title at y 12.
    return QRect(bounds.x(), bounds.y() + (bounds.height() - titleHeight) / 2, bounds.width(), titleHeight);
}

void CentralVerticalAlignmentButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString title = option.text;
    // The text is cleared so the style draws only the button, and the title is drawn once, at the
    // centred place below.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(titleRect(rect(), fontMetrics().height()), Qt::AlignHCenter | Qt::AlignVCenter, title);
}

void applyAttributedTitleForegroundColor(QAbstractButton& button, const QColor& color) {
    QPalette colored = button.palette();
    colored.setColor(QPalette::ButtonText, color);
    // Both text roles are set so that whichever one the style reads for the title gets the colour.
    colored.setColor(QPalette::WindowText, color);
    button.setPalette(colored);
}

QLabel* autolayoutWrappingLabelWithText(const QString& text, const std::optional<QString>& placeholder,
                                        QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // The placeholder is used only when the text is empty and the placeholder is present and not
    // empty; otherwise the text is set, even an empty one.
    const bool showsPlaceholder = text.isEmpty() && placeholder && !placeholder->isEmpty();
    label->setText(showsPlaceholder ? *placeholder : text);
    QPalette colors = label->palette();
    // The disabled group's text colour is written for all groups, so a placeholder looks disabled
    // even on an enabled label.
    colors.setColor(QPalette::WindowText,
                    label->palette().color(showsPlaceholder ? QPalette::Disabled : QPalette::Active,
                                           QPalette::WindowText));
    label->setPalette(colors);
    return label;
}

}  // namespace console
