/*
 * Maps alert types to catalogue colour and icon names, maps system alert icons to kit types, and
 * lays out the alert's button row and window origin; every function here computes only from its
 * inputs.
 */
#include "console/widgets/NoxaAlertRules.h"

#include <algorithm>

namespace console {

namespace {

struct AlertTypeLook {
    std::string_view color;
    std::string_view icon;
};

constexpr AlertTypeLook kAlertTypeLooks[] = {
    {"alert_info", "message_information"},
    {"alert_ok", "message_ok"},
    {"alert_warning", "message_warning"},
    {"alert_error", "message_critical"},
};

constexpr std::string_view kSheetAlertIcons[] = {"InformationIcon", "ErrorIcon", "WarningIcon"};

const AlertTypeLook* alertTypeLook(NoxaAlertType type) {
    // The type indexes kAlertTypeLooks directly; any type outside 0 to 3 gets no colour and no
    // icon.
    if (type < 0 || type >= static_cast<int>(std::size(kAlertTypeLooks))) return nullptr;
    return &kAlertTypeLooks[type];
}

}  // namespace

NoxaAlertType kitAlertType(noxa::ui::AlertIcon icon) {
    switch (icon) {
        case noxa::ui::AlertIcon::information:
            return kNoxaAlertInformation;
        case noxa::ui::AlertIcon::error:
            return kNoxaAlertError;
        case noxa::ui::AlertIcon::caution:
            return kNoxaAlertWarning;
        case noxa::ui::AlertIcon::question:
        case noxa::ui::AlertIcon::application:
            break;
    }
    // Question, application and any value outside the enum all end as the plain type.
    return kNoxaAlertPlain;
}

std::optional<std::string_view> alertColorName(NoxaAlertType type) {
    if (const auto* look = alertTypeLook(type)) return look->color;
    return std::nullopt;
}

std::optional<std::string_view> alertIconName(NoxaAlertType type) {
    if (const auto* look = alertTypeLook(type)) return look->icon;
    return std::nullopt;
}

std::optional<std::string_view> sheetAlertIconName(int type) {
    if (type < 0 || type >= static_cast<int>(std::size(kSheetAlertIcons))) return std::nullopt;
    return kSheetAlertIcons[type];
}

std::vector<AlertButtonFrame> alertButtonRow(double rowWidth, std::span<const double> titleWidths) {
    std::vector<AlertButtonFrame> row;
    row.reserve(titleWidths.size());
    // The row fills from the right edge leftwards. Button 0, the primary one, sits rightmost at x
    // = rowWidth − its width − kAlertButtonGap. Each later button sits one gap to the left of the
    // one before, and every button is at least kAlertButtonMinWidth wide.
    double lastLeft = rowWidth;
    for (size_t index = 0; index < titleWidths.size(); ++index) {
        const double width = std::max(kAlertButtonMinWidth, titleWidths[index] + kAlertButtonTitlePadding);
        const double x = lastLeft - width - kAlertButtonGap;
        row.push_back({static_cast<int>(index), index == 0, {x, kAlertButtonTop, width, kAlertButtonHeight}});
        lastLeft = x;
    }
    return row;
}

std::optional<noxa::ui::Point> windowOriginAgainst(const noxa::ui::Rect& against, const Size& size) {
    // Example: a window at x 100 that is 800 wide and an alert 420 wide give x = 100 + 400 − 210 =
    // 290.
    if (against == noxa::ui::Rect{}) return std::nullopt;
    return noxa::ui::Point{against.x + against.width / 2 - size.width / 2, against.y + kWindowDropBelowTop};
}

}  // namespace console
