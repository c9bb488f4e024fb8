#include "viewer/sysinfoui/NoxaDashboardView.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "noxautils/strings/TextUtils.h"
#include "noxautils/uiqt/QtText.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/sysinfoui/QuickDashboardImages.h"
#include "viewer/widgets/NoxaColor.h"

namespace viewer {

namespace {

QString shownText(const std::string& text) {
    if (!noxa::hasContent(text)) return {};
    QString shown = noxa::ui::toQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QLabel* tileTextField(QWidget* parent, const QString& text, double pointSize, bool bold, const QColor& colour) {
    auto* field = new QLabel(parent);
    field->setTextFormat(Qt::PlainText);
    field->setText(text);
    field->setWordWrap(true);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = field->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    field->setFont(font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, colour);
    field->setPalette(palette);
    return field;
}

}  // namespace

NoxaDashboardView* NoxaDashboardView::dashboardViewWithImage(const std::string& image, const std::string& title,
                                                             const std::string& description, QWidget* parent) {
    return new NoxaDashboardView(image, title, description, parent);
}

NoxaDashboardView::NoxaDashboardView(const std::string& image, const std::string& title,
                                     const std::string& description, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dashboardTile"));
    // As tall as its wrapped texts need at the width it gets: a fixed
    // height would cut the lines that a narrow column wraps. The grid that
    // holds the tiles keeps them at the top, so rows do not stretch.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QColor textColour = noxa::ui::toQColor(NoxaColor::applicationTextDefaultColor());

    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    contentView_ = new QWidget(this);
    fill->addWidget(contentView_);

    auto* grid = new QGridLayout(contentView_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kSpacing);
    grid->setVerticalSpacing(kSpacing);
    imageView_ = new QLabel(contentView_);
    imageView_->setFixedSize(kImageSide, kImageSide);
    // The picture in the text colour.
    const QPixmap picture = quickDashboardImage(image, kImageSide, textColour);
    if (!picture.isNull()) {
        imageView_->setPixmap(QPixmap::fromImage(noxa::ui::imageTintedWithColor(picture.toImage(), textColour)));
    }
    titleTextField_ = tileTextField(contentView_, shownText(title), kTitlePointSize, true, textColour);
    descriptionTextField_ = tileTextField(contentView_, shownText(description), kDescriptionPointSize, false, textColour);
    // The title is centred on the picture's height, the description spans
    // the whole width below both.
    grid->setRowMinimumHeight(0, kImageSide);
    grid->addWidget(imageView_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(titleTextField_, 0, 1, Qt::AlignVCenter);
    grid->addWidget(descriptionTextField_, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The tile is as tall as its texts; any height beyond goes below them.
    grid->setRowStretch(2, 1);
}

QString NoxaDashboardView::title() const { return titleTextField_->text(); }
QString NoxaDashboardView::description() const { return descriptionTextField_->text(); }

}  // namespace viewer
