#pragma once

#include <cstdint>
#include <vector>

#include "viewer/charts/NoxaTimeSeries.h"

namespace viewer {

// A rectangle in view coordinates, y growing downwards.
struct ChartRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool operator==(const ChartRect&) const = default;
};

struct ChartPoint {
    double x = 0;
    double y = 0;
    bool operator==(const ChartPoint&) const = default;
};

// One closed outline: a move to the first point, lines through the rest,
// closed back to the first. No points draws nothing.
struct ChartPath {
    std::vector<ChartPoint> points;
};

// The edge a chart's columns grow from.
enum ChartBase : uint32_t {
    // Columns, newest at the right edge.
    kChartBaseBottom = 0,
    kChartBaseTop = 1,
    // Bars, newest at the bottom edge.
    kChartBaseLeft = 2,
    kChartBaseRight = 3,
};

// Draws a whole series as one filled outline: from the newest entry to the
// oldest, each column four segments that return to the base line. Columns
// beyond the rectangle are left for the view to clip.
class NoxaTimeSeriesChartPathFactory {
public:
    static ChartPath chartPathFromEntries(const std::vector<NoxaTimeSeriesEntry>& entries, uint32_t base,
                                          const ChartRect& rect, double columnWidth, double columnsInset);
};

}  // namespace viewer
