/*
 * Builds one quick-dashboard tile: a framed row with a fixed-size picture on the left and a column
 * of four selectable plain-text lines (a bold caption and three detail lines) on the right. The
 * constructor creates every label once. fillWithModel only replaces the picture and texts, so a
 * tile can be filled again with another model without being rebuilt.
 */
#include "viewer/sysinfoui/QuickDashboardCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "noxautils/uiqt/QtText.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/sysinfoui/QuickDashboardImages.h"
#include "viewer/widgets/NoxaColor.h"

namespace viewer {

namespace {

// Labels are plain text so that an agent's strings are never read as markup; they wrap within the
// fixed tile width and can be selected with the mouse but not edited. The colour goes through the
// palette's WindowText role.
QLabel* cellLine(QWidget* parent, const QColor& colour) {
    auto* line = new QLabel(parent);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, colour);
    line->setPalette(palette);
    return line;
}

}  // namespace

QuickDashboardCell::QuickDashboardCell(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("QuickDashboardCell"));
    setFixedWidth(kWidth);
    setMinimumHeight(kMinHeight);
    setMaximumHeight(kMaxHeight);
    // As tall as its texts need, within the bounds above.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setStyleSheet(QStringLiteral(
        "#QuickDashboardCell { background: #F5F8FB; border: 1px solid #DDE3EA; border-radius: 4px; }"));
    const QColor textColour = noxa::ui::toQColor(NoxaColor::applicationTextDefaultColor());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    osImageView_ = new QLabel(this);
    osImageView_->setFixedSize(kImageSide, kImageSide);
    // Aligned to the top so that the picture stays level with the caption when the wrapped lines
    // make the tile taller.
    row->addWidget(osImageView_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    tfCaption_ = cellLine(this, textColour);
    QFont bold = tfCaption_->font();
    bold.setBold(true);
    tfCaption_->setFont(bold);
    tfUpperLine_ = cellLine(this, textColour);
    tfMiddleLine_ = cellLine(this, textColour);
    tfBottomLine_ = cellLine(this, textColour);
    for (QLabel* line : {tfCaption_, tfUpperLine_, tfMiddleLine_, tfBottomLine_}) texts->addWidget(line);
    // The stretch takes any spare height, so the four lines stay packed under each other at the
    // top of the tile.
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

void QuickDashboardCell::fillWithModel(const QuickDashboardViewModel& model) {
    const QPixmap picture = quickDashboardImage(model.imageName, kImageSide,
                                                noxa::ui::toQColor(NoxaColor::applicationIconDefaultColor()));
    // Clearing matters when a tile is filled again: an unknown image name would otherwise leave
    // the previous model's picture on screen.
    if (picture.isNull()) {
        osImageView_->clear();
    } else {
        osImageView_->setPixmap(picture);
    }
    tfCaption_->setText(noxa::ui::toQString(model.caption));
    tfUpperLine_->setText(noxa::ui::toQString(model.upperDescription.value_or("")));
    tfMiddleLine_->setText(noxa::ui::toQString(model.middleDescription.value_or("")));
    tfBottomLine_->setText(noxa::ui::toQString(model.lowerDescription.value_or("")));
}

}  // namespace viewer
