/*
 * Lays out and paints action-cell buttons, made of a state icon, a title and an optional second
 * image. A three-valued check box is built on top of them. content() gathers the measurements that
 * actionCellSize, actionCellTitleFrame and actionCellSecondImageRect turn into a size and frames,
 * so sizeHint and paintEvent share one geometry. The check box keeps a mixed flag beside Qt's
 * checked flag. It reruns applyLook whenever either flag changes, so the state icon follows the
 * value.
 */
#include "console/widgets/NoxaCheckBox.h"

#include <QPainter>

#include "noxautils/uiqt/IconSource.h"

namespace console {

NoxaActionButton::NoxaActionButton(QWidget* parent) : NoxaBaseButton(parent) {
    // Checkable so that a click makes Qt call nextCheckState.
    setCheckable(true);
    setColors(actionButtonColors());
}

void NoxaActionButton::setLeftPadding(bool padding) {
    leftPadding_ = padding;
    updateGeometry();
    update();
}

void NoxaActionButton::setSecondaryImage(const QImage& image) {
    secondaryImage_ = image;
    updateGeometry();
    update();
}

ActionCellContent NoxaActionButton::content() const {
    const QFontMetricsF metrics(titleFont());
    ActionCellContent content;
    content.image = Size{kStateIconSide, kStateIconSide};
    if (!secondaryImage_.isNull()) {
        // The device-independent size gives a high-resolution image its logical points rather than
        // its pixel count.
        const QSizeF size = secondaryImage_.deviceIndependentSize();
        content.secondImage = Size{size.width(), size.height()};
    }
    content.hasTitle = !text().isEmpty();
    content.blankWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    content.leftPadding = leftPadding_;
    return content;
}

QSize NoxaActionButton::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    const QString title = text();
    // The 10000-point box keeps the available space from constraining the title. The callback
    // returns the title's bounding box for whatever width and height the cell offers it.
    auto measured = actionCellSize(content(), {0, 0, 10000, 10000}, [&](double width, double height) {
        const QRectF box = metrics.boundingRect(QRectF(0, 0, width, height), Qt::AlignLeft | Qt::AlignTop, title);
        return noxa::ui::Rect{box.x(), box.y(), box.width(), box.height()};
    });
    if (leftPadding_) measured.width += kActionCellLeftPadding;
    return {static_cast<int>(std::ceil(measured.width)), static_cast<int>(std::ceil(measured.height))};
}

void NoxaActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter);
    const ButtonLook& look = currentLook();
    const noxa::ui::Rect bounds{0, 0, static_cast<double>(width()), static_cast<double>(height())};
    const double iconY = (height() - kStateIconSide) / 2;
    // The state icon is drawn only when the look names one and its colour resolves.
    if (look.iconName) {
        if (const auto color = lookColor(look.iconColor)) {
            noxa::ui::paintIcon(painter, QRectF(kActionCellMargin, iconY, kStateIconSide, kStateIconSide),
                                *look.iconName, kStateIconSide, *color);
        }
    }
    const ActionCellContent cell = content();
    // The title area starts after the margin and the icon and stops one margin before the right
    // edge; actionCellTitleFrame places the title within it.
    const double titleX = kActionCellMargin + kStateIconSide;
    const auto frame = actionCellTitleFrame(cell, {titleX, 0, width() - titleX - kActionCellMargin, bounds.height},
                                            bounds);
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    const QFontMetricsF metrics(titleFont());
    painter.drawText(QRectF(frame.x, frame.y, frame.width, frame.height), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, frame.width));
    if (!secondaryImage_.isNull()) {
        const auto second = actionCellSecondImageRect(cell, bounds);
        painter.drawImage(QRectF(second.x, second.y, second.width, second.height), secondaryImage_);
    }
    if (hasFocus()) {
        painter.setPen(QPen(titleColor(), 1, Qt::DotLine));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

NoxaCheckBox::NoxaCheckBox(QWidget* parent) : NoxaActionButton(parent) { setImageNames(checkBoxImageNames()); }

NoxaCheckBox::NoxaCheckBox(const QString& title, QWidget* parent) : NoxaCheckBox(parent) { setText(title); }

CheckState NoxaCheckBox::checkValue() const {
    if (mixed_) return CheckState::mixed;
    return isChecked() ? CheckState::on : CheckState::off;
}

void NoxaCheckBox::setCheckValue(CheckState value) {
    // mixed_ is assigned after setChecked because setChecked can call checkStateSet, which clears
    // mixed_.
    setChecked(value == CheckState::on);
    mixed_ = value == CheckState::mixed;
    applyLook();
}

void NoxaCheckBox::nextCheckState() {
    // Mixed turns on, off turns on, on turns off. The base toggle is replaced, not called.
    const bool turnOn = mixed_ || !isChecked();
    mixed_ = false;
    setChecked(turnOn);
    applyLook();
}

void NoxaCheckBox::checkStateSet() {
    // A value set from outside (setChecked) ends the mixed state.
    mixed_ = false;
    NoxaActionButton::checkStateSet();
}

}  // namespace console
