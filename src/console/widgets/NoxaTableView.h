#pragma once

#include <QHeaderView>
#include <QIcon>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace console {

// Roles the cell kinds read besides the display and decoration roles.
enum NoxaTableRole : int {
    NoxaDetailsRole = Qt::UserRole + 40,     // the details line of a text-details cell
    NoxaSecondTextRole = Qt::UserRole + 41,  // the second line of an advanced cell
    // An advanced cell's two buttons: each shows when it has a title or an
    // image (QString and QIcon).
    NoxaLeftButtonTitleRole = Qt::UserRole + 42,
    NoxaLeftButtonImageRole = Qt::UserRole + 43,
    NoxaRightButtonTitleRole = Qt::UserRole + 44,
    NoxaRightButtonImageRole = Qt::UserRole + 45,
};

// The base of every cell kind: it draws the row's background (the selected
// colour when selected) and keeps the row separator on it, then the cell's
// own content. The base itself is no cell kind: it has no identifier.
class NoxaBaseTableCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    virtual std::string defaultId() const { return {}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    virtual void paintContent(QPainter&, const QRect&, const QModelIndex&, const QStyleOptionViewItem&) const {}
};

class NoxaTableTextCellDelegate : public NoxaBaseTableCellDelegate {
public:
    using NoxaBaseTableCellDelegate::NoxaBaseTableCellDelegate;
    std::string defaultId() const override { return "noxa__textCell__"; }

protected:
    void paintContent(QPainter&, const QRect&, const QModelIndex&, const QStyleOptionViewItem&) const override;
};

class NoxaTableImageCellDelegate : public NoxaBaseTableCellDelegate {
public:
    using NoxaBaseTableCellDelegate::NoxaBaseTableCellDelegate;
    std::string defaultId() const override { return "noxa__imageCell__"; }

protected:
    void paintContent(QPainter&, const QRect&, const QModelIndex&, const QStyleOptionViewItem&) const override;
};

class NoxaTableImageTextCellDelegate : public NoxaBaseTableCellDelegate {
public:
    using NoxaBaseTableCellDelegate::NoxaBaseTableCellDelegate;
    std::string defaultId() const override { return "noxa__textImageCell__"; }

protected:
    void paintContent(QPainter&, const QRect&, const QModelIndex&, const QStyleOptionViewItem&) const override;
};

class NoxaTableTextDetailsCellDelegate : public NoxaBaseTableCellDelegate {
public:
    using NoxaBaseTableCellDelegate::NoxaBaseTableCellDelegate;
    std::string defaultId() const override { return "noxa__textDetailsCell__"; }

protected:
    void paintContent(QPainter&, const QRect&, const QModelIndex&, const QStyleOptionViewItem&) const override;
};

// Main and second text, an image, and a left and a right button at the
// cell's right end. Pressing a shown button runs the button action with the
// button and the cell it belongs to; the row is not selected by it.
class NoxaTableAdvancedCellDelegate : public NoxaBaseTableCellDelegate {
public:
    enum class Button { none, left, right };
    using ButtonAction = std::function<void(Button, const QModelIndex&)>;

    using NoxaBaseTableCellDelegate::NoxaBaseTableCellDelegate;
    std::string defaultId() const override { return "noxa__advancedCelll__"; }
    void setButtonAction(ButtonAction action) { buttonAction_ = std::move(action); }
    // Where a button of the cell at `cell` is drawn (empty when hidden).
    static QRect buttonRect(const QRect& cell, const QModelIndex& index, Button button, const QFontMetrics& metrics);
    static Button buttonAt(const QRect& cell, const QModelIndex& index, QPoint point, const QFontMetrics& metrics);

protected:
    void paintContent(QPainter&, const QRect&, const QModelIndex&, const QStyleOptionViewItem&) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    ButtonAction buttonAction_;
};

// A column header that draws an icon before its text, or centred without
// text, scaled to fit (see tableHeaderLayout).
class NoxaTableHeaderView : public QHeaderView {
public:
    explicit NoxaTableHeaderView(QWidget* parent = nullptr);
    void setIcon(int section, const QIcon& icon, QSize naturalSize);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // Room for the icon beside the text.
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    std::map<int, std::pair<QIcon, QSize>> icons_;
};

// The kit's table: cell kinds registered under their identifiers, an icon
// header, and clicks reported with row and column (-1 where the point is on
// none) after the table's own handling.
class NoxaTableView : public QTableView {
public:
    explicit NoxaTableView(QWidget* parent = nullptr);

    // Registers a cell kind under its identifier; anything that is not a
    // cell kind (or the base, which has none) registers nothing. Answers
    // whether it was registered.
    bool registerTableCell(std::unique_ptr<QAbstractItemDelegate> delegate);
    NoxaBaseTableCellDelegate* cellDelegate(const std::string& id) const;
    // Draws a column with the cell kind registered under `id`.
    void setColumnCellKind(int column, const std::string& id);
    NoxaTableHeaderView* header() const { return header_; }

    std::function<void(int row, int column, QPoint point)> didClickTableRow;
    std::function<void(int row, int column, QPoint point)> didRightClickTableRow;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::map<std::string, NoxaBaseTableCellDelegate*> cells_;  // children of the table
    NoxaTableHeaderView* header_ = nullptr;
};

}  // namespace console
