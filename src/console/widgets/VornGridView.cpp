/*
 * Shows child widgets in a grid whose frames GridLayoutModel computes. Added widgets get fresh ids
 * and are reparented to this view; the model holds only ids, and views_ maps them to widgets.
 * Every row or column insertion and every resize reruns updateLayout, which gives the model the
 * content size, places and shows each widget that has a frame, and hides every other known widget.
 */
#include "console/widgets/VornGridView.h"

#include <cmath>
#include <set>

namespace console {

VornGridView::VornGridView(QWidget* parent) : QWidget(parent) {}

std::vector<GridLayoutModel::ViewId> VornGridView::adopt(const std::vector<QWidget*>& views) {
    std::vector<GridLayoutModel::ViewId> ids;
    for (QWidget* view : views) {
        // Ids only increase, so each adopted widget gets an entry of its own.
        const auto id = nextId_++;
        view->setParent(this);
        views_[id] = view;
        ids.push_back(id);
    }
    return ids;
}

QWidget* VornGridView::viewFor(GridLayoutModel::ViewId id) {
    auto& view = views_[id];
    // operator[] adds a null entry for an unknown id; the blank widget made here stays in views_
    // and is reused on later layouts.
    if (!view) view = new QWidget(this);  // the empty content of a place no caller filled
    return view;
}

std::size_t VornGridView::addRowWithViews(const std::vector<QWidget*>& views) {
    return insertRowAtIndex(model_.numberOfRows(), views);
}

std::size_t VornGridView::insertRowAtIndex(std::size_t index, const std::vector<QWidget*>& views) {
    // The widgets are adopted first so that the model receives their ids.
    const auto row = model_.insertRow(index, adopt(views));
    updateLayout();
    return row;
}

std::size_t VornGridView::addColumnWithViews(const std::vector<QWidget*>& views) {
    return insertColumnAtIndex(model_.numberOfColumns(), views);
}

std::size_t VornGridView::insertColumnAtIndex(std::size_t index, const std::vector<QWidget*>& views) {
    const auto column = model_.insertColumn(index, adopt(views));
    updateLayout();
    return column;
}

QWidget* VornGridView::cellView(std::size_t column, std::size_t row) const {
    // find is used rather than operator[] because this is const and must not add entries; an id
    // with no widget gives nullptr.
    const auto found = views_.find(model_.cellView(column, row));
    return found == views_.end() ? nullptr : found->second;
}

void VornGridView::updateLayout() {
    model_.setContentSize(width(), height());
    std::set<GridLayoutModel::ViewId> placed;
    for (const auto& frame : model_.frames()) {
        QWidget* view = viewFor(frame.view);
        // Frames are rounded to the nearest whole pixel, so 10.5 becomes 11.
        view->setGeometry(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
                          static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
        view->show();
        placed.insert(frame.view);
    }
    // Widgets without a frame are hidden, not deleted, and show again once a later layout frames
    // them.
    for (const auto& [id, view] : views_)
        if (view && !placed.count(id)) view->hide();
}

void VornGridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayout();
}

}  // namespace console
