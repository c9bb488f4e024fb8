/*
 * Item delegate for the category outline. It draws the style's row background, then an optional
 * tinted icon and the elided name, both in one colour chosen by selection, and keeps rows at least
 * 24 pixels tall. The icon comes from the injected source. By default, that source looks the image
 * name up in a fixed table and returns the first theme icon the desktop provides.
 */
#include "viewer/sysinfoui/NoxaSystemInfoCategoryCell.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <map>
#include <vector>

#include "noxautils/uiqt/IconSource.h"
#include "noxautils/uiqt/UiExtensions.h"

namespace viewer {

NoxaSystemInfoCategoryCell::NoxaSystemInfoCategoryCell(QObject* parent, IconSource icons)
    : QStyledItemDelegate(parent), icons_(std::move(icons)) {}

QColor NoxaSystemInfoCategoryCell::colorFor(bool selected, const QPalette& palette) {
    return selected ? QColor(Qt::white) : palette.color(QPalette::Text);
}

QIcon NoxaSystemInfoCategoryCell::themeIcon(const std::string& imageName) {
    // Theme names in order of preference: the one-colour (symbolic) icon,
    // which takes the text colour cleanly, then the plain freedesktop name.
    static const std::map<std::string, std::vector<const char*>> kThemeNames = {
        {"icon-applications", {"view-app-grid-symbolic", "applications-other"}},
        {"icon-dashboard", {"computer-symbolic", "computer"}},
        {"icon-processes", {"system-run-symbolic", "system-run"}},
        {"icon-network", {"network-wired-symbolic", "network-wired"}},
        {"icon-services", {"preferences-system-symbolic", "preferences-system"}},
        {"icon-drivers", {"drive-harddisk-symbolic", "drive-harddisk"}},
        {"icon-startup", {"media-playback-start-symbolic", "media-playback-start"}},
        {"icon-interactive_users", {"system-users-symbolic", "system-users"}},
        {"icon-events", {"dialog-information-symbolic", "dialog-information"}},
        {"icon-system_health", {"emblem-favorite-symbolic", "utilities-system-monitor"}},
        {"icon-windows_updates", {"software-update-available-symbolic", "system-software-update"}},
    };
    const auto found = kThemeNames.find(imageName);
    // An unknown image name returns a null icon without touching the theme.
    if (found == kThemeNames.end()) return {};
    noxa::ui::prepareIconTheme();
    // Tries names in table order and stops at the first the theme has; if none exists, the null
    // icon means no icon is drawn.
    for (const char* name : found->second) {
        QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (!icon.isNull()) return icon;
    }
    return {};
}

void NoxaSystemInfoCategoryCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    // The copy is filled from the model so the style draws this row's selection and hover
    // background; icon and text are then drawn by hand on top.
    initStyleOption(&background, index);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QColor color = colorFor(selected, option.palette);
    QRect textRect = option.rect.adjusted(4, 0, -4, 0);
    const bool hideImage = index.data(kSubcategoryRole).toBool();
    const std::string imageName = index.data(kImageNameRole).toString().toStdString();
    // Subcategory rows, rows without an image name and a delegate without an icon source draw no
    // icon, and their text stays at the 4-pixel inset.
    if (!hideImage && !imageName.empty() && icons_) {
        const QIcon icon = icons_(imageName);
        if (!icon.isNull()) {
            // Centres the 16-pixel icon one pixel low: in a 24-pixel row starting at y 0, the
            // centre is 11, so the icon spans y 4 to 19.
            const QRect iconRect(textRect.left(), option.rect.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
            const QImage image = icon.pixmap(kIconSize, kIconSize).toImage();
            painter->drawImage(iconRect, noxa::ui::imageTintedWithColor(image, color));
        }
        // The text moves right by 22 pixels (16 for the icon, 6 for the gap) even when the source
        // returns a null icon.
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
    // Rows stay at least 24 pixels high even when the font's hint is smaller.
    size.setHeight(std::max(size.height(), kRowHeight));
    return size;
}

}  // namespace viewer
