/*
 * Lays out a grid's visible cells on both axes with one routine, gridTracks, run over columns for
 * x and widths and over rows for y and heights. Insert and setter calls change rows_, columns_ and
 * cells_, then call updateLayout, which rebuilds frames_ from scratch and counts the pass. cells_
 * stays rectangular because the insert methods fill every new place: each row holds one view per
 * column.
 */
#include "console/widgets/GridLayoutModel.h"

#include <algorithm>
#include <cmath>

namespace console {

namespace {

// One axis of the grid: where each visible track starts and how long it is.
struct GridTrack {
    std::size_t index;
    double start;
    double length;
};

// `lead` and `trail` are a track's paddings before and after it, `fixed` its
// fixed length (0: shares what is left).
template <typename Item, typename Lead, typename Trail, typename Fixed>
std::vector<GridTrack> gridTracks(const std::vector<Item>& items, double spacing, double available, Lead lead,
                                  Trail trail, Fixed fixed) {
    std::vector<GridTrack> tracks;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].hidden) tracks.push_back({i, 0, 0});
    // With no visible track on either axis, the grid gets no frames at all.
    if (tracks.empty()) return tracks;

    // The outer insets are cut to whole points; the gaps between tracks are not.
    const double startInset = std::trunc(lead(items[tracks.front().index]) + spacing);
    const double endInset = std::trunc(trail(items[tracks.back().index]) + spacing);
    // used adds up the outer insets, each inner gap and each fixed length. For example, two shared
    // columns with no padding and spacing 6 in width 100 give used 6+6+6 = 18, a share of 41 each,
    // and starts at 6 and 53.
    double used = startInset + endInset;
    std::size_t shared = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const auto& item = items[tracks[t].index];
        if (t > 0) used += trail(items[tracks[t - 1].index]) + spacing + lead(item);
        // A fixed length that is not positive counts as shared.
        if (fixed(item) > 0)
            used += fixed(item);
        else
            ++shared;
    }
    // When fixed tracks and gaps exceed the space, shared tracks get 0 and the tracks run past the
    // available length.
    const double share = shared ? std::max(0.0, (available - used) / static_cast<double>(shared)) : 0.0;

    double position = startInset;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const auto& item = items[tracks[t].index];
        if (t > 0) position += trail(items[tracks[t - 1].index]) + spacing + lead(item);
        tracks[t].start = position;
        tracks[t].length = fixed(item) > 0 ? fixed(item) : share;
        position += tracks[t].length;
    }
    return tracks;
}

}  // namespace

std::size_t GridLayoutModel::insertRow(std::size_t index, const std::vector<ViewId>& views) {
    while (views.size() > columns_.size()) insertColumn(columns_.size(), {});
    // An index past the end appends.
    index = std::min(index, rows_.size());
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), Row{});
    std::vector<ViewId> cells;
    for (std::size_t c = 0; c < columns_.size(); ++c) cells.push_back(c < views.size() ? views[c] : newEmptyView());
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(index), std::move(cells));
    updateLayout();
    return index;
}

std::size_t GridLayoutModel::insertColumn(std::size_t index, const std::vector<ViewId>& views) {
    while (views.size() > rows_.size()) insertRow(rows_.size(), {});
    index = std::min(index, columns_.size());
    columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(index), Column{});
    for (std::size_t r = 0; r < rows_.size(); ++r)
        cells_[r].insert(cells_[r].begin() + static_cast<std::ptrdiff_t>(index),
                         r < views.size() ? views[r] : newEmptyView());
    updateLayout();
    return index;
}

namespace {
// Stores the value and answers whether it differed, which is how every setter decides whether to
// lay out again.
template <typename T>
bool gridAssign(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

void GridLayoutModel::setRowHidden(std::size_t row, bool hidden) {
    // at() throws std::out_of_range for a row that does not exist, before anything changes.
    if (gridAssign(rows_.at(row).hidden, hidden)) updateLayout();
}

void GridLayoutModel::setRowPadding(std::size_t row, double top, double bottom) {
    Row& r = rows_.at(row);
    // The bitwise or makes both paddings get stored; || would skip the second assignment once the
    // first had changed.
    const bool changed = gridAssign(r.topPadding, top) | gridAssign(r.bottomPadding, bottom);
    if (changed) updateLayout();
}

void GridLayoutModel::setRowHeight(std::size_t row, double height) {
    if (gridAssign(rows_.at(row).height, height)) updateLayout();
}

void GridLayoutModel::setColumnHidden(std::size_t column, bool hidden) {
    if (gridAssign(columns_.at(column).hidden, hidden)) updateLayout();
}

void GridLayoutModel::setColumnPadding(std::size_t column, double leading, double trailing) {
    Column& c = columns_.at(column);
    const bool changed = gridAssign(c.leadingPadding, leading) | gridAssign(c.trailingPadding, trailing);
    if (changed) updateLayout();
}

void GridLayoutModel::setColumnWidth(std::size_t column, double width) {
    if (gridAssign(columns_.at(column).width, width)) updateLayout();
}

void GridLayoutModel::setContentSize(double width, double height) {
    const bool changed = gridAssign(contentWidth_, width) | gridAssign(contentHeight_, height);
    if (changed) updateLayout();
}

void GridLayoutModel::updateLayout() {
    // Counted on every call, including the calls made by the insert methods.
    ++layoutPasses_;
    const auto columns = gridTracks(
        columns_, columnSpacing, contentWidth_, [](const Column& c) { return c.leadingPadding; },
        [](const Column& c) { return c.trailingPadding; }, [](const Column& c) { return c.width; });
    const auto rows = gridTracks(
        rows_, rowSpacing, contentHeight_, [](const Row& r) { return r.topPadding; },
        [](const Row& r) { return r.bottomPadding; }, [](const Row& r) { return r.height; });
    frames_.clear();
    // Frames come row by row, with each row's visible columns in order. Hidden rows and columns
    // give no frame. A cell takes its column's x and width and its row's y and height.
    for (const GridTrack& row : rows)
        for (const GridTrack& column : columns)
            frames_.push_back({cells_[row.index][column.index], row.index, column.index, column.start, row.start,
                               column.length, row.length});
}

}  // namespace console
