#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/widgets/ButtonCellGeometry.h"
#include "noxautils/ui/AlertIcon.h"
#include "noxautils/ui/Geometry.h"

namespace console {

// The kit alert's kinds. Callers pass 0 to 3; other values give an alert
// without a colour or an icon.
using NoxaAlertType = int;
inline constexpr NoxaAlertType kNoxaAlertInformation = 0;
inline constexpr NoxaAlertType kNoxaAlertSuccess = 1;
inline constexpr NoxaAlertType kNoxaAlertWarning = 2;
inline constexpr NoxaAlertType kNoxaAlertError = 3;

// The kit alert's type that shows `icon`: information, error or warning;
// a type without colour or icon for the program's icon and the question
// mark, which the kit has not.
NoxaAlertType kitAlertType(noxa::ui::AlertIcon icon);
inline constexpr NoxaAlertType kNoxaAlertPlain = -1;

// The catalogue colour of the icon and the top separator; none outside 0..3.
std::optional<std::string_view> alertColorName(NoxaAlertType type);
// The kit icon of the alert; none outside 0..3.
std::optional<std::string_view> alertIconName(NoxaAlertType type);

// Sheet alerts number their icons differently from the kit alert:
// 0 information, 1 error, 2 warning; none for any other value.
std::optional<std::string_view> sheetAlertIconName(int type);
// The window background of sheet alerts and of `VuDialog`.
inline constexpr std::string_view kSheetAlertBackground = "f5f8fb";

// One button of the alert's row, in the coordinates of the row's view.
struct AlertButtonFrame {
    int tag = 0;          // the index of its title in the caller's list
    bool primary = false;  // the first is primary, the rest borderless
    noxa::ui::Rect frame;
    bool operator==(const AlertButtonFrame&) const = default;
};

inline constexpr double kAlertButtonTop = 12;
inline constexpr double kAlertButtonHeight = 30;
inline constexpr double kAlertButtonMinWidth = 60;
inline constexpr double kAlertButtonTitlePadding = 20;
inline constexpr double kAlertButtonGap = 12;

// The buttons of a row `rowWidth` wide whose titles are `titleWidths`
// points wide, in list order: right-aligned, the first at the right edge
// less one gap, each further one a gap to the left of the one before.
std::vector<AlertButtonFrame> alertButtonRow(double rowWidth, std::span<const double> titleWidths);

// Where a window of `size` goes when it is to sit over `against` (screen
// coordinates growing downwards): centred horizontally on it with its top
// 40 points below the rectangle's top. None for the zero rectangle, where
// the window centres as any window does.
std::optional<noxa::ui::Point> windowOriginAgainst(const noxa::ui::Rect& against, const Size& size);
inline constexpr double kWindowDropBelowTop = 40;

}  // namespace console
