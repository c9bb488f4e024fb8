#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

#include <functional>
#include <string>

namespace viewer {

// Draws one entry of the System tab's category outline: the category's icon
// and name, both white on a selected row and in the standard text colour
// otherwise. The outline's model gives the name as the display text, the
// category's image name (`NoxaSystemInfoCategory::imageName`) under
// `kImageNameRole`, and true under `kSubcategoryRole` for an entry below a
// group, which is drawn without its icon.
//
// Threads: main thread only.
class NoxaSystemInfoCategoryCell : public QStyledItemDelegate {
public:
    static constexpr int kImageNameRole = Qt::UserRole + 40;
    static constexpr int kSubcategoryRole = Qt::UserRole + 41;
    static constexpr int kIconSize = 16;
    static constexpr int kRowHeight = 24;

    // The icon of an image name; by default the desktop's icon theme.
    using IconSource = std::function<QIcon(const std::string& imageName)>;

    explicit NoxaSystemInfoCategoryCell(QObject* parent = nullptr, IconSource icons = themeIcon);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The colour of text and icon.
    static QColor colorFor(bool selected, const QPalette& palette);
    // The theme icon that stands for a category image; null when the theme
    // has none.
    static QIcon themeIcon(const std::string& imageName);

private:
    IconSource icons_;
};

}  // namespace viewer
