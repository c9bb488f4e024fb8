/*
 * Formats one quick-dashboard component into a tile. viewModelFromComponent resolves the variant
 * and calls the matching per-kind builder. Each builder reads the agent's text fields, either raw
 * or as whole numbers through quickDashNumber, and takes captions and labels from the language
 * table through text(). Sizes use sizeLine for their "label: N MB" lines. Memory and drives may
 * refuse to make a tile, while the system, processors and network adapters always make one.
 */
#include "viewer/sysinfo/QuickDashboardComponentFormatter.h"

#include <type_traits>

#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/TextScan.h"

namespace viewer {

namespace {

// A field read as a whole number: leading digits count, anything else is 0,
// and a figure beyond 64 bits stays at the largest one.
int64_t quickDashNumber(const quickdash::Text& text) {
    return noxa::scanInteger<int64_t>(text.value_or("")).value_or(0);
}

// A field counts only when it is present and noxa::hasContent accepts its text.
bool quickDashHasContent(const quickdash::Text& text) { return text && noxa::hasContent(*text); }

}  // namespace

QuickDashboardComponentFormatter::QuickDashboardComponentFormatter(bool macOS, QuickDashboardTexts texts)
    : macOS_(macOS), texts_(std::move(texts)) {}

std::string QuickDashboardComponentFormatter::text(const std::string& key) const {
    // With no table set, the key itself is the text shown.
    return texts_ ? texts_(key) : key;
}

std::string QuickDashboardComponentFormatter::sizeLine(const std::string& key, int64_t megabytes) const {
    return text(key) + ": " + std::to_string(megabytes) + " MB";
}

std::optional<QuickDashboardViewModel> QuickDashboardComponentFormatter::viewModelFromComponent(
    const QuickDashboardComponent& component) const {
    // Each variant alternative matches exactly one if-constexpr branch. A null pointer gives no
    // tile, whatever its kind.
    return std::visit(
        [this](const auto* record) -> std::optional<QuickDashboardViewModel> {
            using Kind = std::remove_cv_t<std::remove_pointer_t<decltype(record)>>;
            if (!record) return std::nullopt;
            if constexpr (std::is_same_v<Kind, quickdash::CPU>) return viewModelFromCPU(*record);
            if constexpr (std::is_same_v<Kind, quickdash::RAM>) return viewModelFromRAM(*record);
            if constexpr (std::is_same_v<Kind, quickdash::Drive>) return viewModelFromDrive(*record);
            if constexpr (std::is_same_v<Kind, quickdash::Network>) return viewModelFromNetwork(*record);
            // The system tile takes the formatter's platform flag here, since the builder receives
            // it as a parameter.
            if constexpr (std::is_same_v<Kind, quickdash::SO>) return viewModelFromSO(*record, macOS_);
            return std::nullopt;
        },
        component);
}

// Always gives a tile, and the lower line is always empty. Example: pc "4" and lc "8" make the
// middle line "<cores_string> 4 (<logical> 8)". With lc missing or "0", the bracketed part is
// empty.
std::optional<QuickDashboardViewModel> QuickDashboardComponentFormatter::viewModelFromCPU(
    const quickdash::CPU& cpu) const {
    QuickDashboardViewModel model{.imageName = "icon-quick-dash-cpu", .caption = text("cpu")};
    model.upperDescription = cpu.n;
    // A core count that is missing, non-numeric or 0 leaves the middle line empty instead of
    // printing a count.
    if (quickDashNumber(cpu.pc) < 1) {
        model.middleDescription = "";
    } else {
        const std::string logical =
            quickDashNumber(cpu.lc) >= 1 ? "(" + text("logical") + " " + cpu.lc.value_or("") + ")" : std::string();
        model.middleDescription = text("cores_string") + " " + cpu.pc.value_or("") + " " + logical;
    }
    model.lowerDescription = "";
    return model;
}

std::optional<QuickDashboardViewModel> QuickDashboardComponentFormatter::viewModelFromRAM(
    const quickdash::RAM& ram) const {
    // With no usable total there is no tile at all, even when the other figures are present.
    if (quickDashNumber(ram.tpm) < 1) return std::nullopt;
    // The figures are in kilobytes. Example: tpm "8388608" gives "total_space: 8192 MB". Used
    // comes from upm as reported, not from total minus free.
    return QuickDashboardViewModel{
        .imageName = "icon-quick-dash-ram",
        .caption = text("ram"),
        .upperDescription = sizeLine("total_space", quickDashNumber(ram.tpm) / kKilobytesPerMegabyte),
        .middleDescription = sizeLine("free_space", quickDashNumber(ram.fpm) / kKilobytesPerMegabyte),
        .lowerDescription = sizeLine("used_space", quickDashNumber(ram.upm) / kKilobytesPerMegabyte)};
}

std::optional<QuickDashboardViewModel> QuickDashboardComponentFormatter::viewModelFromDrive(
    const quickdash::Drive& drive) const {
    // Only drives of type 3 that have a total size of at least 1 byte get a tile.
    if (quickDashNumber(drive.t) != 3 || quickDashNumber(drive.ts) < 1) return std::nullopt;
    // Example: ts 2147483648 gives 2048 MB, and fs 1073741823 gives 1023 MB after the fraction is
    // dropped. Used is then 2048 − 1023 = 1025, derived from the truncated figures.
    const int64_t total = quickDashNumber(drive.ts) / kBytesPerMegabyte;
    const int64_t free = quickDashNumber(drive.fs) / kBytesPerMegabyte;
    return QuickDashboardViewModel{.imageName = "icon-quick-dash-disk",
                                   .caption = text("diskspace"),
                                   .upperDescription = sizeLine("total_space", total),
                                   .middleDescription = sizeLine("free_space", free),
                                   .lowerDescription = sizeLine("used_space", total - free)};
}

std::optional<QuickDashboardViewModel> QuickDashboardComponentFormatter::viewModelFromNetwork(
    const quickdash::Network& network) const {
    // The name line is the adapter name or nothing, while the MAC line always shows its prefix,
    // even with no address.
    return QuickDashboardViewModel{.imageName = "icon-quick-dash-network",
                                   .caption = text("network"),
                                   .upperDescription = network.n,
                                   .middleDescription = "MAC: " + network.mac.value_or(""),
                                   .lowerDescription = ""};
}

// Always gives a tile, but each line is set only when its field has content; otherwise it stays
// unset and shows as empty text.
std::optional<QuickDashboardViewModel> QuickDashboardComponentFormatter::viewModelFromSO(const quickdash::SO& so,
                                                                                         bool macOS) const {
    QuickDashboardViewModel model{.imageName = macOS ? "icon-quick-dash-mac" : "icon-quick-dash-os",
                                  .caption = text("os")};
    if (quickDashHasContent(so.n)) {
        // Example: n "Windows 10", x64 "1" and csd "" give "Windows 10 x64 ". The service pack
        // follows a space that is added whether or not the service pack is present.
        model.upperDescription =
            *so.n + (quickDashNumber(so.x64) == 1 ? " x64" : "") + " " + so.csd.value_or("");
    }
    if (quickDashHasContent(so.bn)) model.middleDescription = "Build " + *so.bn;
    if (quickDashHasContent(so.cn)) model.lowerDescription = text("computer_name_request_details") + " " + *so.cn;
    return model;
}

}  // namespace viewer
