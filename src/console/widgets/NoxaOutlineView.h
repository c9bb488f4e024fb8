#pragma once

#include <QPoint>
#include <QTreeView>

#include <functional>

namespace console {

// The kit's tree list: kit background, disclosure arrows from the kit's
// icons, and callbacks that tell which row and column were clicked or
// right-clicked and where. Rows count the visible rows from the top; a click
// below the last row or beside the columns reports -1.
//
// Threads: main thread only.
class NoxaOutlineView : public QTreeView {
public:
    // Row, column and point in the view's viewport.
    using ClickHandler = std::function<void(int row, int column, QPoint point)>;

    explicit NoxaOutlineView(QWidget* parent = nullptr);

    void setDidClickTableRow(ClickHandler handler) { didClick_ = std::move(handler); }
    void setDidRightClickTableRow(ClickHandler handler) { didRightClick_ = std::move(handler); }

    // The visible row at a viewport point, -1 when none.
    int rowAt(QPoint point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    ClickHandler didClick_;
    ClickHandler didRightClick_;
    bool applyingColours_ = false;
};

}  // namespace console
