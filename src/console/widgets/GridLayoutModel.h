#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace console {

// The grid widget's decisions: rows and columns that can be hidden, padded
// and given a fixed size, cells holding one view each, and the frame of
// every visible cell's view inside the grid's content area. Views are known
// here only by a number; the widget maps numbers to its child widgets.
//
// Visible cells are chained: in a row, each view starts after the previous
// kept one (trailing padding + column spacing + leading padding); in a
// column, each view starts below the previous kept one (bottom padding + row
// spacing + top padding). The outer insets of the first and last visible row
// or column are padding + spacing with the fraction dropped. Rows (columns)
// without a fixed height (width) share what the content area leaves them.
class GridLayoutModel {
public:
    using ViewId = std::uint64_t;

    struct Row {
        bool hidden = false;
        double topPadding = 0;
        double bottomPadding = 0;
        double height = 0;  // 0: not fixed
    };
    struct Column {
        bool hidden = false;
        double leadingPadding = 0;
        double trailingPadding = 0;
        double width = 0;  // 0: not fixed
    };
    struct Frame {
        ViewId view = 0;
        std::size_t row = 0;
        std::size_t column = 0;
        double x = 0, y = 0, width = 0, height = 0;
    };

    double rowSpacing = 6.0;
    double columnSpacing = 6.0;

    std::size_t numberOfRows() const { return rows_.size(); }
    std::size_t numberOfColumns() const { return columns_.size(); }
    const Row& rowAt(std::size_t index) const { return rows_.at(index); }
    const Column& columnAt(std::size_t index) const { return columns_.at(index); }
    // The view of the cell at a column and row.
    ViewId cellView(std::size_t column, std::size_t row) const { return cells_.at(row).at(column); }

    // Inserting a row (column) with views: missing columns (rows) are added
    // first; places the list does not cover get a new empty view.
    std::size_t addRow(const std::vector<ViewId>& views) { return insertRow(rows_.size(), views); }
    std::size_t insertRow(std::size_t index, const std::vector<ViewId>& views);
    std::size_t addColumn(const std::vector<ViewId>& views) { return insertColumn(columns_.size(), views); }
    std::size_t insertColumn(std::size_t index, const std::vector<ViewId>& views);
    // Removal is not offered by the grid: both do nothing.
    void removeRow(std::size_t) {}
    void removeColumn(std::size_t) {}

    // Views made for places no caller filled; their numbers never collide
    // with a caller's (the top bit is set).
    static bool isEmptyView(ViewId view) { return (view & kEmptyBit) != 0; }

    // Setters lay the grid out again only when the value changes.
    void setRowHidden(std::size_t row, bool hidden);
    void setRowPadding(std::size_t row, double top, double bottom);
    void setRowHeight(std::size_t row, double height);
    void setColumnHidden(std::size_t column, bool hidden);
    void setColumnPadding(std::size_t column, double leading, double trailing);
    void setColumnWidth(std::size_t column, double width);

    // The content area's size; a change relays out only when it differs.
    void setContentSize(double width, double height);

    // The frames of the last layout pass, row by row (only visible cells).
    const std::vector<Frame>& frames() const { return frames_; }
    // How many layout passes ran; a setter given the value it already has
    // leaves it unchanged.
    std::size_t layoutPasses() const { return layoutPasses_; }

    void updateLayout();

private:
    static constexpr ViewId kEmptyBit = ViewId{1} << 63;
    ViewId newEmptyView() { return kEmptyBit | nextEmpty_++; }

    std::vector<Row> rows_;
    std::vector<Column> columns_;
    std::vector<std::vector<ViewId>> cells_;  // one list per row, in column order
    std::vector<Frame> frames_;
    double contentWidth_ = 0;
    double contentHeight_ = 0;
    std::size_t layoutPasses_ = 0;
    ViewId nextEmpty_ = 1;
};

}  // namespace console
