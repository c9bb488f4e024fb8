/*
 * NoxaComboBox hides the native arrow under a frame that holds an icon view. The frame is filled
 * with the palette's base colour and moved to the control's right end on every resize.
 * NoxaSegmentedControl keeps parallel label and width lists. It paints the segments left to right
 * at accumulated x offsets, and a press is mapped to a segment by the same accumulation.
 */
#include "viewer/widgets/NoxaComboBox.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "noxautils/ui/BezierPath.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/widgets/FlatControlsGeometry.h"
#include "noxautils/uiqt/NoxaIconView.h"

namespace viewer {

// The icon view is created inside the container, so the container member must stay declared before
// it.
NoxaComboBox::NoxaComboBox(QWidget* parent)
    : QComboBox(parent), customButtonContainer_(new QFrame(this)), iconView_(new NoxaIconView(customButtonContainer_)) {
    // Editable so that a line edit exists for setLeftPadding to indent.
    setEditable(true);
    setFrame(false);
    auto* layout = new QVBoxLayout(customButtonContainer_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(iconView_);
    iconView_->setFontSize(kComboIconFontSize);
    iconView_->setIconName(QStringLiteral("select_down"));
    iconView_->setIconColor(noxa::ui::toQColor(noxa::ui::colorWithHex(kComboIconColor)));
    // Clicks on the box open the list, as the arrow it covers did.
    customButtonContainer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The border colour is still invalid here, so the box starts with no border.
    styleBox();
}

void NoxaComboBox::styleBox() {
    const QColor fill = palette().color(QPalette::Base);
    // An invalid (unset) colour gives no border. A set one is written with its alpha, as
    // #AARRGGBB.
    const QString border = borderColor_.isValid() ? QStringLiteral("1px solid %1").arg(borderColor_.name(QColor::HexArgb))
                                                  : QStringLiteral("none");
    customButtonContainer_->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: %2; }").arg(fill.name(QColor::HexArgb), border));
}

void NoxaComboBox::setLeftPadding(double padding) {
    leftPadding_ = padding;
    if (lineEdit() != nullptr) {
        // The padding counts from the control's left edge.
        const int offset = static_cast<int>(padding) - lineEdit()->x();
        lineEdit()->setTextMargins(offset > 0 ? offset : 0, 0, 0, 0);
    }
}

void NoxaComboBox::setBorderColor(const QColor& color) {
    borderColor_ = color;
    // Replaces any style sheet set earlier on the combo box itself.
    setStyleSheet(QStringLiteral("QComboBox { border: 1px solid %1; }").arg(color.name(QColor::HexArgb)));
    styleBox();
}

void NoxaComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    // A square as high as the control, kept at its right end.
    const int side = height();
    // Only the x of the computed frame is used; the box is always side by side, at the top.
    const auto frame = comboIconBoxFrame(width(), {0, 0, static_cast<double>(side), static_cast<double>(side)});
    customButtonContainer_->setGeometry(static_cast<int>(frame.x), 0, side, side);
    // Keeps the box above the combo's other children, so the native arrow stays covered.
    customButtonContainer_->raise();
}

NoxaSegmentedControl::NoxaSegmentedControl(QWidget* parent) : QWidget(parent) {}

void NoxaSegmentedControl::setSegments(const std::vector<QString>& labels, const std::vector<double>& widths) {
    labels_ = labels;
    widths_ = widths;
    // Widths are matched to the labels: with 3 labels and 2 widths the third gets 0, and extra
    // widths are dropped.
    widths_.resize(labels_.size(), 0);
    updateGeometry();
    update();
}

void NoxaSegmentedControl::setSelectedSegment(int index) {
    // An index at or past the count becomes -1. A negative index is stored unchanged.
    selected_ = index < segmentCount() ? index : -1;
    update();
}

void NoxaSegmentedControl::setSelectionColor(const QColor& color) {
    selectionColor_ = color;
    update();
}

void NoxaSegmentedControl::setBorderColor(const QColor& color) {
    borderColor_ = color;
    update();
}

void NoxaSegmentedControl::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

QSize NoxaSegmentedControl::sizeHint() const {
    double width = 0;
    for (double segment : widths_) width += segment;
    // The width is the sum of the segment widths; the height is fixed at 24.
    return {static_cast<int>(width), 24};
}

void NoxaSegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    for (int index = 0; index < segmentCount(); ++index) {
        const noxa::ui::Rect frame{x, 0, widths_[static_cast<size_t>(index)], static_cast<double>(height())};
        x += frame.width;
        const SegmentLook look = segmentLook(index, segmentCount(), selected_, frame);
        const QPainterPath outline = noxa::ui::toPainterPath(noxa::ui::BezierPath::bezierPathWithRoundedRect(
            frame, look.roundedCorners, kSegmentCornerRadius, kSegmentCornerRadius));
        // A selected segment is filled and outlined in the selection colour, so its border
        // disappears into it.
        painter.fillPath(outline, look.isSelected ? selectionColor_ : backgroundColor_);
        painter.strokePath(outline, QPen(look.isSelected ? selectionColor_ : borderColor_));
        if (look.dividerX) {
            painter.setPen(backgroundColor_);
            // The divider is drawn in the background colour, cutting a gap between neighbouring
            // outlines.
            painter.drawLine(QPointF(*look.dividerX, look.dividerTop), QPointF(*look.dividerX, look.dividerBottom));
        }
        painter.setPen(look.isSelected ? QColor(Qt::white) : selectionColor_);
        noxa::ui::drawText(painter, labels_[static_cast<size_t>(index)],
                           QRectF(frame.x, frame.y, frame.width, frame.height), Qt::AlignHCenter);
    }
}

void NoxaSegmentedControl::mousePressEvent(QMouseEvent* event) {
    double x = 0;
    for (int index = 0; index < segmentCount(); ++index) {
        const double width = widths_[static_cast<size_t>(index)];
        // Ranges are half-open, so a boundary point belongs to the right-hand segment and a
        // zero-width segment is never hit. A press beyond the last segment changes nothing.
        if (event->position().x() >= x && event->position().x() < x + width) {
            setSelectedSegment(index);
            return;
        }
        x += width;
    }
}

}  // namespace viewer
