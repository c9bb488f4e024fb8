#include "viewer/sysinfoui/NoxaSystemInfoCategoryCell.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <map>

#include "noxautils/uiqt/UiExtensions.h"

namespace viewer {

NoxaSystemInfoCategoryCell::NoxaSystemInfoCategoryCell(QObject* parent, IconSource icons)
    : QStyledItemDelegate(parent), icons_(std::move(icons)) {}

QColor NoxaSystemInfoCategoryCell::colorFor(bool selected, const QPalette& palette) {
    return selected ? QColor(Qt::white) : palette.color(QPalette::Text);
}

QIcon NoxaSystemInfoCategoryCell::themeIcon(const std::string& imageName) {
    static const std::map<std::string, const char*> kThemeNames = {
        {"icon-applications", "applications-other"},
        {"icon-dashboard", "computer"},
        {"icon-processes", "system-run"},
        {"icon-network", "network-wired"},
        {"icon-services", "preferences-system"},
        {"icon-drivers", "drive-harddisk"},
        {"icon-startup", "media-playback-start"},
        {"icon-interactive_users", "system-users"},
        {"icon-events", "dialog-information"},
        {"icon-system_health", "utilities-system-monitor"},
        {"icon-windows_updates", "system-software-update"},
    };
    const auto found = kThemeNames.find(imageName);
    return found == kThemeNames.end() ? QIcon() : QIcon::fromTheme(QString::fromLatin1(found->second));
}

void NoxaSystemInfoCategoryCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QColor color = colorFor(selected, option.palette);
    QRect textRect = option.rect.adjusted(4, 0, -4, 0);
    const bool hideImage = index.data(kSubcategoryRole).toBool();
    const std::string imageName = index.data(kImageNameRole).toString().toStdString();
    if (!hideImage && !imageName.empty() && icons_) {
        const QIcon icon = icons_(imageName);
        if (!icon.isNull()) {
            const QRect iconRect(textRect.left(), option.rect.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
            const QImage image = icon.pixmap(kIconSize, kIconSize).toImage();
            painter->drawImage(iconRect, noxa::ui::imageTintedWithColor(image, color));
        }
        textRect.setLeft(textRect.left() + kIconSize + 6);
    }
    painter->save();
    painter->setPen(color);
    painter->setFont(option.font);
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

QSize NoxaSystemInfoCategoryCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), kRowHeight));
    return size;
}

}  // namespace viewer
