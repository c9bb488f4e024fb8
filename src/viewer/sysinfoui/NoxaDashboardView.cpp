#include "viewer/sysinfoui/NoxaDashboardView.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include <map>

#include "noxautils/uiqt/QtText.h"

namespace viewer {

namespace {

constexpr int kTileImageSide = 32;

// The desktop theme's icons for the tiles' pictures.
QIcon tileIcon(const std::string& image) {
    static const std::map<std::string, std::pair<const char*, const char*>> icons = {
        {"icon-quick-dash-os", {"computer", "video-display"}},
        {"icon-quick-dash-mac", {"computer-apple-ipad", "computer"}},
        {"icon-quick-dash-cpu", {"cpu", "application-x-executable"}},
        {"icon-quick-dash-ram", {"media-flash", "drive-removable-media"}},
        {"icon-quick-dash-network", {"network-wired", "network-workgroup"}},
        {"icon-quick-dash-disk", {"drive-harddisk", "drive-removable-media"}},
    };
    const auto found = icons.find(image);
    if (found == icons.end()) return {};
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(found->second.first));
    if (icon.isNull()) icon = QIcon::fromTheme(QString::fromLatin1(found->second.second));
    return icon;
}

QString lines(const std::string& text) {
    QString shown = noxa::ui::toQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

}  // namespace

NoxaDashboardView* NoxaDashboardView::dashboardViewWithImage(const std::string& image, const std::string& title,
                                                             const std::string& description, QWidget* parent) {
    return new NoxaDashboardView(image, title, description, parent);
}

NoxaDashboardView::NoxaDashboardView(const std::string& image, const std::string& title,
                                     const std::string& description, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("dashboardTile"));
    setFrameShape(QFrame::StyledPanel);
    // As tall as its texts: rows of tiles do not stretch to fill the area.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("#dashboardTile { background: #F5F8FB; border: 1px solid #DDE3EA; border-radius: 4px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    auto* picture = new QLabel(this);
    const QIcon icon = tileIcon(image);
    if (!icon.isNull()) picture->setPixmap(icon.pixmap(kTileImageSide, kTileImageSide));
    picture->setFixedSize(kTileImageSide, kTileImageSide);
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    titleLabel_ = new QLabel(this);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setText(noxa::ui::toQString(title));
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    descriptionLabel_ = new QLabel(this);
    descriptionLabel_->setTextFormat(Qt::PlainText);
    descriptionLabel_->setText(lines(description));
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(titleLabel_);
    texts->addWidget(descriptionLabel_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

QString NoxaDashboardView::title() const { return titleLabel_->text(); }
QString NoxaDashboardView::description() const { return descriptionLabel_->text(); }

}  // namespace viewer
