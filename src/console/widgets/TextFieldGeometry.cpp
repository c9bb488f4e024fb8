/*
 * Lays out a text field's parts in field-local coordinates: the accessory square at the right end,
 * the left image, the text margins of plain and password fields, and the size of the error box,
 * all from the fixed insets below.
 */
#include "console/widgets/TextFieldGeometry.h"

namespace console {

namespace {

constexpr double kTextInset = 8;
constexpr double kUncentredInset = 4;
constexpr double kErrorLabelGrowth = 4;
constexpr double kLeftImageSide = 16;

}  // namespace

noxa::ui::Rect accessoryRect(double fieldWidth, double fieldHeight) {
    // The square's side is the field's height: a 200 x 30 field gives a 30 x 30 square at x 170.
    return {fieldWidth - fieldHeight, 0, fieldHeight, fieldHeight};
}

noxa::ui::Rect leftImageRect(double fieldHeight) {
    // Example: a field 30 high puts the 16-point image at y 7.
    return {kTextInset, (fieldHeight - kLeftImageSide) / 2, kLeftImageSide, kLeftImageSide};
}

TextMargins textFieldMargins(double leftPadding, double rightPadding, bool verticalMiddleAlignment) {
    TextMargins margins;
    margins.left = leftPadding + kTextInset;
    margins.right = kTextInset;
    if (verticalMiddleAlignment) {
        // Example with left padding 24 and right padding 30: centred gives left 32 and right 62;
        // not centred the right padding is not used, right stays 8, top and bottom 4.
        margins.right += rightPadding + leftPadding;
    } else {
        margins.top = kUncentredInset;
        margins.bottom = kUncentredInset;
    }
    return margins;
}

TextMargins secureFieldMargins(double rightPadding) {
    return {kTextInset, 0, kTextInset + rightPadding, 0};
}

Size errorContainerSize(double labelWidth, double labelHeight) {
    return {labelWidth + kErrorLabelGrowth, labelHeight + kErrorLabelGrowth};
}

}  // namespace console
