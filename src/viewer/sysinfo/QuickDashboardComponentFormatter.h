#pragma once

#include <optional>

#include "viewer/sysinfo/QuickDashboard.h"

namespace viewer {

// Turns each component of a quick-dashboard record into its tile: the
// image, the caption and the three lines, texts from the language table.
// Sizes are whole megabytes (the fraction dropped), computed in 64 bits so
// that disks and memory of any size read right. Components that have
// nothing to show (no memory total, a drive that is no sized local disk)
// give no tile.
class QuickDashboardComponentFormatter {
public:
    QuickDashboardComponentFormatter(bool macOS, QuickDashboardTexts texts);

    std::optional<QuickDashboardViewModel> viewModelFromComponent(const QuickDashboardComponent& component) const;

    std::optional<QuickDashboardViewModel> viewModelFromCPU(const quickdash::CPU& cpu) const;
    std::optional<QuickDashboardViewModel> viewModelFromRAM(const quickdash::RAM& ram) const;
    std::optional<QuickDashboardViewModel> viewModelFromDrive(const quickdash::Drive& drive) const;
    std::optional<QuickDashboardViewModel> viewModelFromNetwork(const quickdash::Network& network) const;
    std::optional<QuickDashboardViewModel> viewModelFromSO(const quickdash::SO& so, bool macOS) const;

    bool macOS() const { return macOS_; }

    static constexpr int64_t kKilobytesPerMegabyte = 1024;
    static constexpr int64_t kBytesPerMegabyte = 1024 * 1024;

private:
    std::string text(const std::string& key) const;
    // "<label>: <megabytes> MB".
    std::string sizeLine(const std::string& key, int64_t megabytes) const;

    bool macOS_;
    QuickDashboardTexts texts_;
};

}  // namespace viewer
