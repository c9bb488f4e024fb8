/*
 * Checks how NoxaTimeSeriesChartPathFactory turns normalized entries into points for each base
 * orientation, and how many columns fit a narrow rectangle. Each expected path is one starting
 * point followed by four corners per column, newest column first, moving away from the right or
 * base edge toward older entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/charts/NoxaTimeSeriesChartPathFactory.h"

namespace {

using viewer::ChartPoint;
using viewer::ChartRect;
using viewer::NoxaTimeSeriesChartPathFactory;
using viewer::NoxaTimeSeriesEntry;

// Repeats each value in the first two fields of its entry, with zero in the third, so the factory
// gets the fractions exactly as written.
std::vector<NoxaTimeSeriesEntry> normalizedEntries(const std::vector<double>& values) {
    std::vector<NoxaTimeSeriesEntry> entries;
    for (const double value : values) entries.push_back({value, value, 0});
    return entries;
}

// Base picks the edge the columns grow from, and 4 gives an empty path. Inset is the extra gap
// left before each older column. Points is the exact expected path.
struct PathCase {
    const char* name;
    uint32_t base;
    double inset;
    std::vector<ChartPoint> points;
};

class ChartPath : public testing::TestWithParam<PathCase> {};

// Two entries, oldest 0.5 and newest 1.0, in a 100 × 50 rectangle at
// (10, 20), columns 4 wide.
TEST_P(ChartPath, DrawsFromTheNewestColumnBackToTheBaseLine) {
    const auto path = NoxaTimeSeriesChartPathFactory::chartPathFromEntries(
        normalizedEntries({0.5, 1.0}), GetParam().base, ChartRect{10, 20, 100, 50}, 4, GetParam().inset);
    // For BottomFullHeight the rectangle spans x 10 to 110 and y 20 to 70, so the newest value 1.0
    // reaches y 20 and the older 0.5 stops at 70 − 25 = 45.
    EXPECT_EQ(path.points, GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(
    Bases, ChartPath,
    testing::Values(
        PathCase{"BottomFullHeight",
                 0,
                 0,
                 {{110, 70}, {110, 70}, {110, 20}, {106, 20}, {106, 70}, {106, 70}, {106, 45}, {102, 45}, {102, 70}}},
        PathCase{"BottomWithInset",
                 0,
                 2,
                 {{110, 70}, {110, 70}, {110, 20}, {106, 20}, {106, 70}, {104, 70}, {104, 45}, {100, 45}, {100, 70}}},
        // The far end of a hanging column lies at its length from 0.
        PathCase{"Top",
                 1,
                 0,
                 {{110, 20}, {110, 20}, {110, 50}, {106, 50}, {106, 20}, {106, 20}, {106, 25}, {102, 25}, {102, 20}}},
        PathCase{"LeftBars",
                 2,
                 0,
                 {{10, 70}, {10, 70}, {110, 70}, {110, 66}, {10, 66}, {10, 66}, {60, 66}, {60, 62}, {10, 62}}},
        PathCase{"RightBars",
                 3,
                 0,
                 {{110, 70}, {110, 70}, {10, 70}, {10, 66}, {110, 66}, {110, 66}, {60, 66}, {60, 62}, {110, 62}}},
        PathCase{"UnknownBase", 4, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartPathTest, ANarrowCanvasShowsTheNewestColumnsAtTheRightEdge) {
    std::vector<double> values(200, 0.5);
    const auto path = NoxaTimeSeriesChartPathFactory::chartPathFromEntries(normalizedEntries(values), 0,
                                                                           ChartRect{0, 0, 150, 40}, 3, 0);
    ASSERT_EQ(path.points.size(), 1 + 4 * 200u);
    EXPECT_EQ(path.points[1], (ChartPoint{150, 40})) << "the newest column touches the right edge";
    size_t visible = 0;
    for (size_t column = 0; column < 200; ++column) {
        // The third point of a column is its left corner at 150 − 3 × (column + 1): 0 for column
        // 49 and negative from column 50 on.
        if (path.points[1 + 4 * column + 2].x >= 0) ++visible;
    }
    EXPECT_EQ(visible, 50u);
}

}  // namespace
