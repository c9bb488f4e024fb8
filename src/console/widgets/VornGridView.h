#pragma once

#include <QWidget>

#include <map>
#include <vector>

#include "console/widgets/GridLayoutModel.h"

namespace console {

// Lays out child widgets in rows and columns from the frames of a
// GridLayoutModel. Views of hidden rows and columns are hidden until shown
// again; places no caller filled hold an empty plain widget.
class VornGridView : public QWidget {
public:
    explicit VornGridView(QWidget* parent = nullptr);

    std::size_t addRowWithViews(const std::vector<QWidget*>& views);
    std::size_t insertRowAtIndex(std::size_t index, const std::vector<QWidget*>& views);
    std::size_t addColumnWithViews(const std::vector<QWidget*>& views);
    std::size_t insertColumnAtIndex(std::size_t index, const std::vector<QWidget*>& views);

    // Row and column settings, spacings and the frames; setters relay out
    // only when the value changes.
    GridLayoutModel& model() { return model_; }
    // The widget of the cell at a column and row.
    QWidget* cellView(std::size_t column, std::size_t row) const;
    // Places the children from the model's current frames.
    void updateLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<GridLayoutModel::ViewId> adopt(const std::vector<QWidget*>& views);
    QWidget* viewFor(GridLayoutModel::ViewId id);

    GridLayoutModel model_;
    std::map<GridLayoutModel::ViewId, QWidget*> views_;
    GridLayoutModel::ViewId nextId_ = 1;
};


}  // namespace console
