// The category outline's cell: icon and name white on a selected row, in the
// text colour otherwise; no icon below a group.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include "support/QtApplication.h"
#include "viewer/sysinfoui/NoxaSystemInfoCategoryCell.h"

namespace {

using viewer::NoxaSystemInfoCategoryCell;

QIcon redSquare(const std::string&) {
    QPixmap pixmap(NoxaSystemInfoCategoryCell::kIconSize, NoxaSystemInfoCategoryCell::kIconSize);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// The cell drawn on a 200 x 24 image; the colour at the icon's centre.
QColor iconCentre(bool selected, bool subcategory) {
    farlink::test::qtApplication();
    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("Processes"));
    item->setData(QStringLiteral("icon-processes"), NoxaSystemInfoCategoryCell::kImageNameRole);
    item->setData(subcategory, NoxaSystemInfoCategoryCell::kSubcategoryRole);
    model.appendRow(item);
    NoxaSystemInfoCategoryCell cell(nullptr, redSquare);
    QImage image(200, NoxaSystemInfoCategoryCell::kRowHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.palette.setColor(QPalette::Text, Qt::black);
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    cell.paint(&painter, option, model.index(0, 0));
    painter.end();
    return image.pixelColor(4 + NoxaSystemInfoCategoryCell::kIconSize / 2, NoxaSystemInfoCategoryCell::kRowHeight / 2);
}

TEST(NoxaSystemInfoCategoryCell, TintsTheIconWithTheTextColour) {
    EXPECT_EQ(iconCentre(true, false), QColor(Qt::white));
    EXPECT_EQ(iconCentre(false, false), QColor(Qt::black));
    EXPECT_NE(iconCentre(false, true), QColor(Qt::black));
    EXPECT_EQ(NoxaSystemInfoCategoryCell::colorFor(true, QPalette()), QColor(Qt::white));
}

}  // namespace
