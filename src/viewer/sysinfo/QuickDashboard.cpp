/*
 * Lays a quick-dashboard record out as a flat list of pointers into the record, in tile order, and
 * then turns each one into a tile through QuickDashboardComponentFormatter, dropping the
 * components that yield none. The pointers refer to this object, so a flattened list is only
 * usable while the dashboard lives and its vectors are left unchanged.
 */
#include "viewer/sysinfo/QuickDashboard.h"

#include "viewer/sysinfo/QuickDashboardComponentFormatter.h"

namespace viewer {

std::vector<QuickDashboardComponent> QuickDashboard::flattenedModel() const {
    std::vector<QuickDashboardComponent> components;
    // The 2 counts the single system and memory entries that sit beside the three lists.
    components.reserve(2 + cpus.cpus.size() + networks.networks.size() + drives.drives.size());
    components.emplace_back(&so);
    for (const auto& cpu : cpus.cpus) components.emplace_back(&cpu);
    components.emplace_back(&ram);
    for (const auto& network : networks.networks) components.emplace_back(&network);
    for (const auto& drive : drives.drives) components.emplace_back(&drive);
    return components;
}

std::vector<QuickDashboardViewModel> QuickDashboard::viewModels(const QuickDashboardTexts& texts) const {
    const QuickDashboardComponentFormatter formatter(isMacOS, texts);
    std::vector<QuickDashboardViewModel> tiles;
    // The temporary list lives for the whole loop, and each pointer in it still refers into this
    // record.
    for (const auto& component : flattenedModel()) {
        if (auto tile = formatter.viewModelFromComponent(component)) tiles.push_back(std::move(*tile));
    }
    return tiles;
}

}  // namespace viewer
