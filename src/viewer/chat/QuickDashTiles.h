#pragma once

#include <functional>
#include <string>
#include <vector>

#include "viewer/sysinfo/QuickDashboard.h"

namespace viewer {

// One tile of the quick dashboard: a named image, a title and a
// description whose lines are separated by "\r\n".
struct QuickDashTile {
    std::string image;
    std::string title;
    std::string description;
};

// Where a tile sits in the dashboard's grid of three columns.
struct QuickDashPlace {
    int row = 0;
    int column = 0;
};

// The tiles of a record in drawing order: the operating system and the
// processor always, the memory when its total is above 0, one per network
// adapter and one per local disk (type "3") with a size.
std::vector<QuickDashTile> quickDashTiles(const QuickDashboard& record, bool macSession,
                                          const std::function<std::string(const std::string&)>& language);

inline constexpr int kQuickDashColumns = 3;
inline QuickDashPlace quickDashPlace(int index) { return {index / kQuickDashColumns, index % kQuickDashColumns}; }

}  // namespace viewer
