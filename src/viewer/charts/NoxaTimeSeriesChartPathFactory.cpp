/*
 * Builds a chart's outline from normalized entries. It starts at the base line's corner and walks
 * the entries newest first, adding four points per column. Each column steps by the column width
 * plus the inset away from that corner, so one path fills every column.
 */
#include "viewer/charts/NoxaTimeSeriesChartPathFactory.h"

namespace viewer {

ChartPath NoxaTimeSeriesChartPathFactory::chartPathFromEntries(const std::vector<NoxaTimeSeriesEntry>& entries,
                                                               uint32_t base, const ChartRect& rect,
                                                               double columnWidth, double columnsInset) {
    ChartPath path;
    auto& p = path.points;
    const double w = columnWidth;
    const double step = columnWidth + columnsInset;
    // An unknown base leaves the path empty, which draws nothing.
    switch (base) {
    case kChartBaseBottom: {
        double x = rect.maxX();
        const double line = rect.maxY();
        p.push_back({x, line});
        // Example: a rect at 0,0 of 100 by 50, width 4, inset 1, newest entry 0.5. The column
        // spans x 100 to 96 and rises to y 25, and the next column ends at x 95.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry, x -= step) {
            const double top = line - entry->normalizedValue * rect.height;
            p.insert(p.end(), {{x, line}, {x, top}, {x - w, top}, {x - w, line}});
        }
        break;
    }
    case kChartBaseTop: {
        double x = rect.maxX();
        const double line = rect.y;
        p.push_back({x, line});
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry, x -= step) {
            // The far end lies at the length itself, measured from 0.
            const double end = entry->normalizedValue * rect.height;
            p.insert(p.end(), {{x, line}, {x, end}, {x - w, end}, {x - w, line}});
        }
        break;
    }
    case kChartBaseLeft: {
        double y = rect.maxY();
        const double line = rect.x;
        p.push_back({line, y});
        // Bars stack upwards from the bottom edge; a normalized value above 1 reaches past the
        // rectangle.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry, y -= step) {
            const double end = line + entry->normalizedValue * rect.width;
            p.insert(p.end(), {{line, y}, {end, y}, {end, y - w}, {line, y - w}});
        }
        break;
    }
    case kChartBaseRight: {
        double y = rect.maxY();
        const double line = rect.maxX();
        p.push_back({line, y});
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry, y -= step) {
            const double end = line - entry->normalizedValue * rect.width;
            p.insert(p.end(), {{line, y}, {end, y}, {end, y - w}, {line, y - w}});
        }
        break;
    }
    default:
        break;
    }
    return path;
}

}  // namespace viewer
