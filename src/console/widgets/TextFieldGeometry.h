#pragma once

#include "console/widgets/ButtonCellGeometry.h"
#include "noxautils/ui/Geometry.h"

namespace console {

// The square at a field's right end that the clear button, the show/hide
// button and the error icon share.
noxa::ui::Rect accessoryRect(double fieldWidth, double fieldHeight);

// The small image at a field's left: 16 x 16 at x 8, centred vertically.
noxa::ui::Rect leftImageRect(double fieldHeight);
// The text's left padding while a left image is shown.
inline constexpr double kLeftImagePadding = 24;

// Point size of the error icon and the show/hide button's glyph.
inline constexpr double kErrorIconSize = 13;
inline constexpr double kShowHideIconSize = 12;

// The text's distances from the field's edges. A text field keeps 8 points
// each side, its left padding at the left, and its right and (again) left
// padding at the right; without vertical centring it keeps 4 points above
// and below.
struct TextMargins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const TextMargins&) const = default;
};
TextMargins textFieldMargins(double leftPadding, double rightPadding, bool verticalMiddleAlignment);
// The password field's: 8 each side and its right padding, always centred.
TextMargins secureFieldMargins(double rightPadding);

// The box the error message slides into, below the field: the label's
// natural size plus 4 points each way.
Size errorContainerSize(double labelWidth, double labelHeight);

}  // namespace console
